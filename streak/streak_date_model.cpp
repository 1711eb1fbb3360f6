#include "streak/streak_date_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

namespace {

// Decodes the array as the parser reads it, keeping only the records: memory follows the number of records,
// not the size of a document tree (a tree of a million records took 1.5 GB). Any element that is not a valid
// record stops the parse, which empties the whole list as the platform's decoder does.
class RecordsReader {
 public:
  using Number = platform::Json::number_float_t;

  explicit RecordsReader(std::vector<StreakDateModel>& records) : records_(records) {}

  bool start_array(std::size_t /*elements*/) {
    if (depth_ == 1) return false;  // an element that is not an object
    if (depth_ == 2) record(std::nullopt, std::nullopt);
    return enter();
  }
  bool end_array() { return leave(); }
  bool start_object(std::size_t /*elements*/) {
    if (depth_ == 0) return false;  // the top level must be an array
    if (depth_ == 1) {
      date_.reset();
      freeze_.reset();
    }
    if (depth_ == 2) record(std::nullopt, std::nullopt);
    return enter();
  }
  bool key(std::string& name) {
    if (depth_ == 2)
      field_ = name == "date" ? Field::date : name == "isStreakFreeze" ? Field::freeze : Field::other;
    return true;
  }
  bool end_object() {
    if (depth_ == 2) {
      // A missing, null or mistyped field fails the element; a repeated key counts with its last value.
      if (!date_ || !*date_ || !freeze_ || !*freeze_) return false;
      records_.push_back(StreakDateModel{platform::Date(**date_), **freeze_});
    }
    return leave();
  }
  bool number_integer(std::int64_t value) { return number(static_cast<Number>(value)); }
  bool number_unsigned(std::uint64_t value) { return number(static_cast<Number>(value)); }
  bool number_float(Number value, const std::string& /*text*/) { return number(value); }
  bool boolean(bool value) {
    if (!scalar()) return false;
    if (depth_ == 2) record(std::nullopt, value);
    return true;
  }
  bool null() { return other(); }
  bool string(std::string& /*value*/) { return other(); }
  bool binary(platform::Json::binary_t& /*value*/) { return other(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const platform::Json::exception& /*error*/) {
    return false;
  }

 private:
  enum class Field { date, freeze, other };
  // Values of ignored keys may nest, within the bound every JSON read of ours has.
  static constexpr std::size_t kMaxDepth = platform::JsonLimits{}.maxDepth;

  bool enter() { return ++depth_ <= kMaxDepth; }
  bool leave() {
    --depth_;
    return true;
  }
  // A scalar is only valid as a record's field or within an ignored value.
  bool scalar() const { return depth_ >= 2; }
  bool number(Number value) {
    if (!scalar()) return false;
    if (depth_ == 2) record(value, std::nullopt);
    return true;
  }
  bool other() {
    if (!scalar()) return false;
    if (depth_ == 2) record(std::nullopt, std::nullopt);
    return true;
  }
  // The value of the current key at the record's own level: it replaces what an earlier same key gave.
  void record(std::optional<Number> number, std::optional<bool> flag) {
    if (field_ == Field::date) date_ = number;
    if (field_ == Field::freeze) freeze_ = flag;
  }

  std::vector<StreakDateModel>& records_;
  std::size_t depth_ = 0;
  Field field_ = Field::other;
  // Outer: whether the key was seen; inner: whether its value had the right type.
  std::optional<std::optional<Number>> date_;
  std::optional<std::optional<bool>> freeze_;
};

}  // namespace

std::optional<std::vector<StreakDateModel>> decodeStreakDateModels(std::string_view utf8) {
  std::vector<StreakDateModel> records;
  RecordsReader reader(records);
  if (!platform::parseJsonEvents(utf8, reader)) return std::nullopt;
  return records;
}

}  // namespace streak
