#include "streak/streak_calendar.h"

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/unicode.h"

namespace streak {

using platform::Calendar;
using platform::Date;

std::vector<Date> currentWeekDates(const Calendar& calendar) {
  const Date now = Date::now();
  const platform::DateComponents components = calendar.components(now);
  const std::optional<Date> start = calendar.startOfWeek(components.yearForWeekOfYear, components.weekOfYear);
  if (!start) return {};
  const std::optional<Date> end = calendar.dateByAddingDays(6, *start);
  if (!end) return {};
  // Each date steps one calendar day from the one before and keeps its time of day, so after a skipped
  // midnight the later dates keep the hour the skip gave them, and a date that lands past `end` is left out.
  // A date outside the week of now is left out too: where the zone never had the week's last day
  // (Pacific/Apia skipped 2011-12-30), `end` resolves to the next existing instant, which is the first day of
  // the next week.
  std::vector<Date> dates;
  std::optional<Date> day = start;
  while (day && *day <= *end) {
    const platform::DateComponents fields = calendar.components(*day);
    if (fields.yearForWeekOfYear != components.yearForWeekOfYear ||
        fields.weekOfYear != components.weekOfYear)
      break;
    dates.push_back(*day);
    day = calendar.dateByAddingDays(1, *day);
  }
  return dates;
}

bool isSameDay(Date a, Date b) { return Calendar::current().isDateInSameDay(a, b); }

std::string weekdayInitial(Date date) {
  platform::DateFormatter formatter;
  formatter.setDateFormat("EEEE");
  return platform::firstGrapheme(formatter.stringFromDate(date));
}

StreakStatus streakStatus(Date day, const std::vector<StreakDateModel>& completedStreaks) {
  // The same-day test of isSameDay, with the device's calendar fetched and the day's local day number found
  // once for the walk: the settings cannot change between records, and a year of records then costs one ICU
  // field computation each instead of two plus a new calendar.
  const Calendar calendar = Calendar::current();
  const int dayNumber = calendar.localDayNumber(day);
  for (const StreakDateModel& record : completedStreaks) {
    if (calendar.localDayNumber(record.date) == dayNumber) return StreakStatus{true, record.isStreakFreeze};
  }
  return StreakStatus{};
}

}  // namespace streak
