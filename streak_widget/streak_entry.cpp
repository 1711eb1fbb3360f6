/*
 * Turns an entry into JSON for printing, with the time zone read once so that the entry's own date
 * and those of its days are all written in the same zone.
 */
#include "streak_widget/streak_entry.h"

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"

namespace streak_widget {

platform::Json describeEntry(const StreakEntry& entry) {
  const std::string zone = platform::currentTimeZoneId();
  // Made an array up front, so an entry without days still carries an empty list.
  platform::Json days = platform::Json::array();
  for (const auto& day : entry.completedStreaks) {
    days.push_back(
        {{"date", platform::formatISO8601(day.date, zone)}, {"isStreakFreeze", day.isStreakFreeze}});
  }
  return {{"date", platform::formatISO8601(entry.date, zone)},
          {"currentStreak", entry.currentStreak},
          {"completedStreaks", days}};
}

}  // namespace streak_widget
