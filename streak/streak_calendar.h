#pragma once

#include <string>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "streak/streak_date_model.h"

namespace streak {

// How the streak history judges one day; `freeze` is true only together with `completed`.
struct StreakStatus {
  bool completed = false;
  bool freeze = false;

  friend bool operator==(const StreakStatus&, const StreakStatus&) = default;
};

// The first instant of each day of the week that holds now, earliest first: normally seven dates, fewer
// where the zone skips a midnight inside the week, none when the week cannot be formed.
std::vector<platform::Date> currentWeekDates(const platform::Calendar& calendar);

// Whether two instants fall on one local day of the device's current calendar and time zone.
bool isSameDay(platform::Date a, platform::Date b);

// The letter of `date`'s weekday in the current locale and the device's time zone: the first
// user-perceived character of the full weekday name ("M" for Monday in English; empty when the name is
// empty), except in locales where those characters tell fewer days apart than the narrow standalone
// weekday names do (Chinese, Japanese, Arabic, Hebrew, Thai): there the narrow name, for every day of the
// week alike ("一" for Monday in Chinese, "ن" in Arabic).
std::string weekdayInitial(platform::Date date);

// The first record of `completedStreaks` on the same local day as `day` decides; no record: not completed.
StreakStatus streakStatus(platform::Date day, const std::vector<StreakDateModel>& completedStreaks);

}  // namespace streak
