/*
 * Parses POSIX time zone strings and compares the whole result: names, offsets in seconds east of
 * UTC, and the two rules for switching to and from daylight time. A second table lists texts that
 * must be refused.
 */
#include "platform/foundation/posix_time_zone.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Kind = PosixTransitionRule::Kind;

// The default of 7200 is 02:00, the switch time POSIX assumes when a rule gives none. Week 5 means
// the last such weekday of the month, and weekday 0 is Sunday.
PosixTransitionRule monthRule(int month, int week, int weekday, std::int32_t time = 7200) {
  return {Kind::monthWeekDay, month, week, weekday, 0, time};
}

TEST(PosixTimeZone, ReadsTheFormsZoneFilesAndTZUse) {
  struct Case {
    const char* text;
    PosixTimeZone expected;
  };
  // POSIX counts offsets west of UTC, so signs flip: "CET-1" is 3600 and "+4:00:30" is -14430.
  // Daylight time without an offset is an hour ahead of standard time, hence 7200 for CEST. In the
  // last row 2:30:15 gives 7200 + 1800 + 15 = 9015.
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3",
       {"CET", 3600, PosixDaylightTime{"CEST", 7200, monthRule(3, 5, 0), monthRule(10, 5, 0, 10800)}}},
      // Greenland since 2023: quoted numeric names and negative switch times (RFC 8536).
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
       {"-02", -7200, PosixDaylightTime{"-01", -3600, monthRule(3, 5, 0, -3600), monthRule(10, 5, 0, 0)}}},
      // Israel switches at 26:00 of the Thursday, that is 02:00 on Friday.
      {"IST-2IDT,M3.4.4/26,M10.5.0",
       {"IST", 7200, PosixDaylightTime{"IDT", 10800, monthRule(3, 4, 4, 93600), monthRule(10, 5, 0)}}},
      // Ireland's winter time is the "daylight" time of the database's main form, an hour behind.
      {"IST-1GMT0,M10.5.0,M3.5.0/1",
       {"IST", 3600, PosixDaylightTime{"GMT", 0, monthRule(10, 5, 0), monthRule(3, 5, 0, 3600)}}},
      {"<+0530>-5:30", {"+0530", 19800, std::nullopt}},
      {"EST5", {"EST", -18000, std::nullopt}},
      {"EST+5EDT+4:00:30,J60/2:30:15,300",
       {"EST", -18000,
        PosixDaylightTime{
            "EDT", -14430, {Kind::julianDay, 0, 0, 0, 60, 9015}, {Kind::zeroBasedDay, 0, 0, 0, 300, 7200}}}},
  };
  for (const Case& c : cases) {
    const auto zone = parsePosixTimeZone(c.text);
    ASSERT_TRUE(zone) << c.text;
    EXPECT_EQ(*zone, c.expected) << c.text;
  }
}

TEST(PosixTimeZone, RefusesAnythingElse) {
  // Several texts are one step out of range: week 6, weekday 7, 168 hours, J0 (J days start at 1)
  // and day 366 (the zero-based count ends at 365).
  for (const char* text : {"", "CET", "CE-1", "Europe/Berlin", "<+05-5", "CET-25", "CET-1CEST",
                           "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0",
                           "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/168", "CET-1CEST,J0,J365",
                           "CET-1CEST,366,0", "CET-1CEST,M3.5.0,M10.5.0x", "CET-1:5", "CET-1 "}) {
    EXPECT_FALSE(parsePosixTimeZone(text)) << text;
  }
}

}  // namespace
}  // namespace platform
