#include "streak/streak_date_model.h"

#include "platform/foundation/json.h"

namespace streak {

std::optional<StreakDateModel> StreakDateModel::make(std::optional<platform::Date> date,
                                                     bool isStreakFreeze) {
  if (!date) return std::nullopt;
  return StreakDateModel{*date, isStreakFreeze};
}

platform::Json encode(const StreakDateModel& record) {
  // Json keeps its keys sorted, which puts "date" before "isStreakFreeze" as the app writes them.
  return platform::Json{{"date", record.date.timeIntervalSinceReferenceDate()},
                        {"isStreakFreeze", record.isStreakFreeze}};
}

std::optional<StreakDateModel> decodeStreakDateModel(const platform::Json& object) {
  if (!object.is_object()) return std::nullopt;
  auto date = object.find("date");
  if (date == object.end()) return std::nullopt;
  auto seconds = platform::jsonNumber(*date);
  if (!seconds) return std::nullopt;
  auto freeze = object.find("isStreakFreeze");
  if (freeze == object.end() || !freeze->is_boolean()) return std::nullopt;
  return StreakDateModel{platform::Date(*seconds), freeze->get<bool>()};
}

std::optional<std::vector<StreakDateModel>> decodeStreakDateModels(std::string_view utf8) {
  auto parsed = platform::parseJson(utf8);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<StreakDateModel> records;
  records.reserve(parsed->size());
  for (const auto& element : *parsed) {
    auto record = decodeStreakDateModel(element);
    if (!record) return std::nullopt;
    records.push_back(*record);
  }
  return records;
}

}  // namespace streak
