#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/foundation/date.h"
#include "platform/foundation/json_fwd.h"

namespace streak {

// One day of the user's streak history, as the containing app writes it.
struct StreakDateModel {
  platform::Date date;
  bool isStreakFreeze = false;

  // No record when the instant is absent.
  static std::optional<StreakDateModel> make(std::optional<platform::Date> date, bool isStreakFreeze);

  friend bool operator==(const StreakDateModel&, const StreakDateModel&) = default;
};

// {"date": seconds since 2001-01-01 UTC, "isStreakFreeze": bool}, "date" written first.
platform::Json encode(const StreakDateModel& record);
// Strict: "date" must be a JSON number and "isStreakFreeze" a JSON boolean; other keys are ignored.
std::optional<StreakDateModel> decodeStreakDateModel(const platform::Json& object);
// A JSON array of records from UTF-8 bytes; none if any element fails (the whole list fails with it).
std::optional<std::vector<StreakDateModel>> decodeStreakDateModels(std::string_view utf8);

}  // namespace streak

template <>
struct std::hash<streak::StreakDateModel> {
  size_t operator()(const streak::StreakDateModel& record) const noexcept {
    // The instant first, then the flag.
    size_t seed = std::hash<platform::Date>{}(record.date);
    return seed ^
           (std::hash<bool>{}(record.isStreakFreeze) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};
