// Every zone of the tz database, every day of years that hold the hard cases, through currentWeekDates.
//
// Zones whose UTC offsets agree over a whole year (with a fortnight either side) give the same wall times and
// so the same weeks; the sweep walks one zone of each such class, which keeps it to a couple of seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/foundation/calendar.h"
#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "streak/streak_calendar.h"
#include "tests/support/zone_offsets.h"

namespace streak {
namespace {

using platform::Calendar;
using platform::Date;

constexpr double kDay = 86400;
constexpr double kHour = 3600;

// 1993: Pacific/Kwajalein skipped 21 August. 1994: Kiribati's line islands skipped 31 December. 2011:
// Pacific/Apia and Pacific/Fakaofo skipped 30 December, and many zones still moved their clocks at midnight.
// 2026: today's rules, with midnights skipped in Beirut, Cairo, Havana and Santiago.
constexpr int kYears[] = {1993, 1994, 2011, 2026};

// Sunday first with one minimal day, Monday first with four, Saturday first (Gregorian and Persian), Friday
// first. Five locales in turn over seven-day weeks: every week is seen in each of them.
const char* const kLocales[] = {"en_US", "de_DE", "ar_EG", "fa_IR", "en_MV"};

// What the checks read of one date, computed once.
struct DateFacts {
  platform::DateComponents fields;
  int dayNumber = 0;
  int secondOfDay = 0;
  bool startsItsDay = false;  // the instant a millisecond before lies on an earlier local day
  int daysSincePreviousInstant = 0;
};

DateFacts factsOf(const Calendar& calendar, Date date) {
  DateFacts facts;
  facts.fields = calendar.components(date);
  facts.dayNumber = calendar.localDayNumber(date);
  facts.secondOfDay = facts.fields.hour * 3600 + facts.fields.minute * 60 + facts.fields.second;
  facts.daysSincePreviousInstant = facts.dayNumber - calendar.localDayNumber(date.addingTimeInterval(-0.001));
  facts.startsItsDay = facts.daysSincePreviousInstant > 0;
  return facts;
}

// True when the local day after the one holding `date` never existed (the offset leapt by about a day).
bool nextDayWasSkipped(const Calendar& calendar, Date date) {
  return calendar.utcOffsetSeconds(date.addingTimeInterval(30 * kHour)) - calendar.utcOffsetSeconds(date) >
         20 * kHour;
}

// The faults of one week against its rules; empty when there are none.
std::string weekFaults(const Calendar& calendar, Date now, const std::vector<Date>& dates) {
  std::ostringstream out;
  const int n = static_cast<int>(dates.size());
  if (n < 1 || n > 7) return "holds " + std::to_string(n) + " dates";
  const platform::DateComponents nowFields = calendar.components(now);
  std::vector<DateFacts> facts;
  for (Date date : dates) facts.push_back(factsOf(calendar, date));

  if (!(dates[0] <= now)) out << "starts after now; ";
  if (!facts[0].startsItsDay) out << "date 0 is not the start of its day; ";
  const bool firstDaySkipped = facts[0].daysSincePreviousInstant > 1;
  if (facts[0].fields.weekday != calendar.firstWeekday() && !firstDaySkipped)
    out << "date 0 is not the first weekday; ";
  bool midnightSkipped = firstDaySkipped;
  for (int i = 0; i < n; ++i) {
    const DateFacts& f = facts[i];
    if (f.fields.yearForWeekOfYear != nowFields.yearForWeekOfYear ||
        f.fields.weekOfYear != nowFields.weekOfYear)
      out << "date " << i << " lies outside the week of now; ";
    if (f.secondOfDay != 0) midnightSkipped = true;
    if (i == 0) continue;
    const int jump = f.dayNumber - facts[i - 1].dayNumber;
    if (jump < 1) out << "date " << i << " is not on a later day; ";
    if (jump > 1) {
      midnightSkipped = true;
      const int gain = calendar.utcOffsetSeconds(dates[i]) - calendar.utcOffsetSeconds(dates[i - 1]);
      if (gain < (jump - 1) * kDay - 4 * kHour) out << "date " << i << " passes over a day that exists; ";
    }
    // After a skipped midnight the walk keeps the time of day that the skip gave.
    if (!f.startsItsDay && f.secondOfDay != facts[i - 1].secondOfDay)
      out << "date " << i << " is neither the start of its day nor at the time of the date before; ";
  }
  if (n < 7 && !midnightSkipped && !nextDayWasSkipped(calendar, dates[n - 1]))
    out << "fewer than seven dates with no midnight skipped; ";
  if (n == 7 && calendar.localDayNumber(now) > facts[6].dayNumber) out << "ends before now; ";
  return out.str();
}

double unixStartOfYear(int year) {
  return platform::parseISO8601(std::to_string(year) + "-01-01T00:00:00Z", "UTC")->timeIntervalSince1970();
}

TEST(CurrentWeekDates, SweepEveryZoneOverEveryDayOfTheHardYears) {
  const auto began = std::chrono::steady_clock::now();
  const std::vector<std::string> zones = platform::knownTimeZoneIds();
  ASSERT_GT(zones.size(), 400u);
  std::vector<std::string> faults;
  int classes = 0;
  int shortWeeks = 0;
  for (int year : kYears) {
    const double from = unixStartOfYear(year);
    const double to = unixStartOfYear(year + 1);
    std::map<testing_support::ZoneOffsetHistory, std::string> representatives;
    for (const std::string& zone : zones) {
      representatives.try_emplace(testing_support::zoneOffsetHistory(zone, from - 16 * kDay, to + 16 * kDay),
                                  zone);
    }
    classes += static_cast<int>(representatives.size());
    for (const auto& [history, zone] : representatives) {
      std::vector<Calendar> calendars;
      for (const char* locale : kLocales) calendars.push_back(Calendar::create(zone, locale).value());
      // Per locale, the weeks seen so far: every later day of a week must give the same dates.
      std::vector<std::map<std::pair<int, int>, std::vector<Date>>> seen(calendars.size());
      for (int day = 0; from + day * kDay < to; ++day) {
        // Local midnight, the day's last second, and a time that drifts through the day, in turn.
        const double secondsIn[] = {0.0 - history.initialOffset, kDay - 1 - history.initialOffset,
                                    static_cast<double>(day * 7919 % 86400)};
        const Date now = Date::unixTimestamp(from + day * kDay + secondsIn[day % 3]);
        const size_t which = static_cast<size_t>(day) % calendars.size();
        const Calendar& calendar = calendars[which];
        platform::setDeviceSettings({now, std::nullopt, std::nullopt, {}});
        const std::vector<Date> dates = currentWeekDates(calendar);
        const platform::DateComponents nowFields = calendar.components(now);
        auto [known, isNew] =
            seen[which].try_emplace({nowFields.yearForWeekOfYear, nowFields.weekOfYear}, dates);
        std::string fault;
        if (isNew) {
          fault = weekFaults(calendar, now, dates);
          if (dates.size() < 7) ++shortWeeks;
        } else if (known->second != dates) {
          fault = "differs from another day of the same week; ";
        } else if (dates.empty() || !(dates[0] <= now)) {
          fault = "starts after now; ";
        }
        if (!fault.empty()) {
          faults.push_back(zone + " " + calendar.localeId() + " at " + platform::formatISO8601(now, zone) +
                           ": " + fault);
        }
      }
    }
  }
  platform::setDeviceSettings({});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout << "swept " << zones.size() << " zones (" << classes << " offset classes over "
            << std::size(kYears) << " years) in " << seconds << " s; " << shortWeeks
            << " weeks hold fewer than seven dates\n";
  EXPECT_EQ(faults.size(), 0u);
  for (size_t i = 0; i < faults.size() && i < 20; ++i) ADD_FAILURE() << faults[i];
}

}  // namespace
}  // namespace streak
