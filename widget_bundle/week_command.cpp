#include "widget_bundle/week_command.h"

#include <iostream>

#include "platform/foundation/calendar.h"
#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/host/widget_host.h"
#include "streak/streak_calendar.h"
#include "streak/streak_store.h"

namespace widget_bundle {

nlohmann::ordered_json currentWeekJson(const std::vector<streak::StreakDateModel>& completedStreaks) {
  nlohmann::ordered_json week = nlohmann::ordered_json::array();
  for (platform::Date date : streak::currentWeekDates(platform::Calendar::current())) {
    const streak::StreakStatus status = streak::streakStatus(date, completedStreaks);
    // Each piece asks the device afresh, as the day cell does when it is drawn.
    week.push_back(
        nlohmann::ordered_json{{"date", platform::formatISO8601(date, platform::currentTimeZoneId())},
                               {"weekday", streak::weekdayInitial(date)},
                               {"isToday", platform::Calendar::current().isDateInToday(date)},
                               {"completed", status.completed},
                               {"freeze", status.freeze}});
  }
  return week;
}

void addWeekCommand() {
  platform::host::addHostCommand(
      {"week", "The current week's dates with their letters and streak status, as JSON",
       [](const std::vector<platform::widgets::WidgetConfiguration>&) {
         const streak::StreakSnapshot snapshot = streak::StreakStore::shared().fetchStreak();
         std::cout << currentWeekJson(snapshot.completedStreaks).dump(2) << "\n";
         return static_cast<int>(platform::kExitOk);
       }});
}

}  // namespace widget_bundle
