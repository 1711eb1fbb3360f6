#include "streak/streak_calendar.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/device.h"
#include "platform/foundation/unicode.h"

namespace streak {
namespace {

// How many of the seven days `pattern` tells apart in `localeId`, keeping only each name's first character
// when `firstOnly`.
std::size_t daysToldApart(const std::string& localeId, const char* pattern, bool firstOnly) {
  platform::DateFormatter formatter;
  formatter.setLocale(localeId);
  formatter.setTimeZone("UTC");
  formatter.setDateFormat(pattern);
  const platform::Date sunday = platform::Date::unixTimestamp(1774180800);  // 2026-03-22 12:00 UTC, a Sunday
  std::set<std::string> names;
  for (int day = 0; day < 7; ++day) {
    const std::string name = formatter.stringFromDate(sunday.addingTimeInterval(day * 86400.0));
    names.insert(firstOnly ? platform::firstGrapheme(name) : name);
  }
  return names.size();
}

// Whether the locale's narrow standalone weekday names tell more days apart than the first characters of
// its full names: in Chinese, Arabic, Hebrew and Thai every full name starts alike (星期, ال, יום, วัน), so
// the first character labels no day. Worked out once per locale; every day cell asks.
bool labelsWithNarrowNames(const std::string& localeId) {
  static std::mutex mutex;
  static std::map<std::string, bool> memory;
  std::lock_guard lock(mutex);
  if (auto found = memory.find(localeId); found != memory.end()) return found->second;
  if (memory.size() >= 64) memory.clear();  // a server sees few locales; odd ids do not pile up
  const bool narrow = daysToldApart(localeId, "ccccc", false) > daysToldApart(localeId, "EEEE", true);
  return memory.emplace(localeId, narrow).first->second;
}

}  // namespace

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
  if (labelsWithNarrowNames(platform::currentLocaleId())) {
    formatter.setDateFormat("ccccc");
    return formatter.stringFromDate(date);
  }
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
