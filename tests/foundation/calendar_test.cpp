#include "platform/foundation/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"

namespace platform {
namespace {

Date at(const char* text, const std::string& zone) { return parseISO8601(text, zone).value(); }

TEST(Calendar, AddingDaysKeepsTheWallTimeAndResolvesMissingOnesForward) {
  struct Case {
    const char* zone;
    const char* from;
    int days;
    const char* expected;
  };
  const Case cases[] = {
      {"Europe/Berlin", "2026-03-28T12:00", 1, "2026-03-29T12:00:00.000+02:00"},  // over the 23-hour day
      {"Europe/Berlin", "2026-10-24T12:00", 1, "2026-10-25T12:00:00.000+01:00"},  // over the 25-hour day
      {"Europe/Berlin", "2026-03-28T02:30", 1, "2026-03-29T03:00:00.000+02:00"},  // 02:30 never happened
      {"Europe/Berlin", "2026-03-30T00:00", -1, "2026-03-29T00:00:00.000+01:00"},
      {"Asia/Beirut", "2026-03-28T00:00", 1, "2026-03-29T01:00:00.000+03:00"},  // midnight skipped
      {"America/Havana", "2026-10-31T00:00", 1,
       "2026-11-01T00:00:00.000-04:00"},  // midnight twice: the first
      {"Asia/Kathmandu", "1985-12-31T12:00", 1, "1986-01-01T12:00:00.000+05:45"},  // +05:30 became +05:45
      // Samoa skipped Friday 2011-12-30: six days from Sunday is Saturday, and Friday resolves to its end.
      {"Pacific/Apia", "2011-12-25T00:00", 6, "2011-12-31T00:00:00.000+14:00"},
      {"Pacific/Apia", "2011-12-29T09:15", 1, "2011-12-31T00:00:00.000+14:00"},
      {"Pacific/Apia", "2011-12-29T09:15", 3, "2012-01-01T09:15:00.000+14:00"},
  };
  for (const Case& c : cases) {
    const Calendar calendar = Calendar::create(c.zone, "en_US").value();
    const std::optional<Date> result = calendar.dateByAddingDays(c.days, at(c.from, c.zone));
    ASSERT_TRUE(result) << c.zone << " " << c.from;
    EXPECT_EQ(formatISO8601(*result, c.zone), c.expected) << c.zone << " " << c.from << " + " << c.days;
  }
}

TEST(Calendar, StartOfDayIsTheDaysFirstExistingInstant) {
  struct Case {
    const char* zone;
    const char* locale;
    const char* instant;
    const char* expected;
  };
  const Case cases[] = {
      {"Europe/Berlin", "de_DE", "2026-10-25T23:00", "2026-10-25T00:00:00.000+02:00"},
      {"Asia/Beirut", "ar_LB", "2026-03-29T12:00", "2026-03-29T01:00:00.000+03:00"},
      {"America/Havana", "es_CU", "2026-11-01T12:00", "2026-11-01T00:00:00.000-04:00"},
      {"Asia/Tehran", "fa_IR", "2021-03-22T12:00", "2021-03-22T01:00:00.000+04:30"},  // Persian calendar
      {"Pacific/Apia", "en_US", "2011-12-31T05:00", "2011-12-31T00:00:00.000+14:00"},
      {"Australia/Lord_Howe", "en_AU", "2026-10-04T12:00", "2026-10-04T00:00:00.000+10:30"},
  };
  for (const Case& c : cases) {
    const Calendar calendar = Calendar::create(c.zone, c.locale).value();
    EXPECT_EQ(formatISO8601(calendar.startOfDay(at(c.instant, c.zone)), c.zone), c.expected) << c.zone;
  }
}

TEST(Calendar, StartOfWeekFollowsTheLocalesWeekRules) {
  struct Case {
    const char* locale;
    int yearForWeekOfYear;
    int weekOfYear;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE", 2026, 53, "2026-12-28T00:00:00.000+01:00"},  // Monday first, four minimal days
      {"de_DE", 2027, 1, "2027-01-04T00:00:00.000+01:00"},
      {"en_US", 2027, 1, "2026-12-27T00:00:00.000+01:00"},         // Sunday first, one minimal day
      {"ar_EG", 2027, 1, "2026-12-26T00:00:00.000+01:00"},         // Saturday first
      {"en_DE", 2027, 1, "2027-01-04T00:00:00.000+01:00"},         // English in Germany: the region's rules
      {"en_US@fw=mon", 2027, 1, "2026-12-28T00:00:00.000+01:00"},  // the user chose Monday
      {"en-US-u-fw-sat", 2027, 1, "2026-12-26T00:00:00.000+01:00"},
  };
  for (const Case& c : cases) {
    const Calendar calendar = Calendar::create("Europe/Berlin", c.locale).value();
    const std::optional<Date> start = calendar.startOfWeek(c.yearForWeekOfYear, c.weekOfYear);
    ASSERT_TRUE(start) << c.locale;
    EXPECT_EQ(formatISO8601(*start, "Europe/Berlin"), c.expected) << c.locale;
  }
}

TEST(Calendar, SameDayComparesLocalDaysInEveryCalendarSystem) {
  const Calendar berlin = Calendar::create("Europe/Berlin", "de_DE").value();
  EXPECT_TRUE(berlin.isDateInSameDay(at("2026-03-29T00:00", "Europe/Berlin"),
                                     at("2026-03-29T23:59", "Europe/Berlin")));
  EXPECT_FALSE(berlin.isDateInSameDay(at("2026-03-28T23:59", "Europe/Berlin"),
                                      at("2026-03-29T00:00", "Europe/Berlin")));
  // 2025 had a leap sixth month in the Chinese calendar: the first of the sixth month and the first of the
  // leap sixth month share era, year, month and day numbers but are thirty days apart.
  const Calendar chinese = Calendar::create("Asia/Shanghai", "zh_CN@calendar=chinese").value();
  const Date sixth = at("2025-06-25T12:00", "Asia/Shanghai");
  const Date leapSixth = at("2025-07-25T12:00", "Asia/Shanghai");
  ASSERT_EQ(chinese.components(sixth).month, chinese.components(leapSixth).month);
  ASSERT_EQ(chinese.components(sixth).day, chinese.components(leapSixth).day);
  EXPECT_FALSE(chinese.isDateInSameDay(sixth, leapSixth));
  EXPECT_EQ(chinese.localDayNumber(leapSixth) - chinese.localDayNumber(sixth), 30);
}

// A store may hold any number as a date; the calendar places far-out instants on days of their own, past
// every real day, without overflowing (the sanitizer build would tell).
TEST(Calendar, FarOutInstantsLieBeyondEveryRealDay) {
  const Calendar calendar = Calendar::create("Europe/Berlin", "de_DE").value();
  const Date now = at("2026-03-25T12:00", "Europe/Berlin");
  const int today = calendar.localDayNumber(now);
  for (double seconds : {9.3e15, 1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_GT(calendar.localDayNumber(Date(seconds)), today) << seconds;
    EXPECT_LT(calendar.localDayNumber(Date(-seconds)), today) << seconds;
    EXPECT_GT(calendar.startOfDay(Date(seconds)), now) << seconds;
  }
  EXPECT_LT(calendar.localDayNumber(Date(std::nan(""))), today);
}

// ICU would read any of these as UTC without a word; the caller is told instead. An unknown TZ setting of
// the device still reads as UTC (the entry has warned about it).
TEST(Calendar, AZoneNobodyKnowsIsRefusedWithItsName) {
  for (const char* zone : {"", "Mars/Olympus_Mons", "America/Atlantis"}) {
    const auto calendar = Calendar::create(zone, "en_US");
    ASSERT_FALSE(calendar) << zone;
    EXPECT_EQ(calendar.error(), std::string("unknown time zone \"") + zone + "\"");
  }
  EXPECT_TRUE(Calendar::create("Etc/GMT-14", "en_US"));
}

TEST(Calendar, KnownTimeZoneIdsAreTheDatabasesZones) {
  const std::vector<std::string> ids = knownTimeZoneIds();
  EXPECT_GT(ids.size(), 300u);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // The tz database's names (Asia/Kolkata, not its old name Asia/Calcutta), new zones among them.
  for (const char* id :
       {"Pacific/Apia", "Asia/Kolkata", "America/Sao_Paulo", "Etc/GMT-14", "America/Ciudad_Juarez"}) {
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), id)) << id;
  }
  for (const char* link : {"US/Eastern", "Asia/Calcutta"}) {
    EXPECT_FALSE(std::binary_search(ids.begin(), ids.end(), link)) << link;
  }
}

}  // namespace
}  // namespace platform
