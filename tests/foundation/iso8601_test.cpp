/*
 * Checks the conversion between Date values and ISO 8601 text in both directions, with expected
 * values written out as Unix seconds or text. Formatting and parsing are tested apart, then
 * together in a round trip. The last test also holds parsing against Calendar, because both must
 * settle skipped and repeated wall times alike.
 */
#include "platform/foundation/iso8601.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/calendar.h"

namespace platform {
namespace {

TEST(Date, UnixTimestampKeepsFractionsAndTheReferenceOffset) {
  // A Date counts from 2001-01-01 UTC, which is 978307200 seconds after the Unix epoch, so Unix
  // time 0 lies that far below zero.
  EXPECT_EQ(Date::unixTimestamp(0).timeIntervalSinceReferenceDate(), -978307200.0);
  EXPECT_EQ(Date::unixTimestamp(978307200.5).timeIntervalSinceReferenceDate(), 0.5);
  EXPECT_LT(Date(1), Date(1.5));
}

TEST(ISO8601, FormatsWallTimeWithTheZoneOffsetInEffect) {
  struct Case {
    double unix;
    const char* zone;
    const char* expected;
  };
  // The offset is the one in force at the instant, not a fixed one per zone: 1774746000 is 01:00
  // UTC, when Berlin moves to +02:00 and shows 03:00, while 0.75 seconds earlier it still shows
  // 01:59 with +01:00. Seconds appear in an offset only when they are not zero.
  const Case cases[] = {
      {0, "UTC", "1970-01-01T00:00:00.000+00:00"},
      {1774746000, "Europe/Berlin", "2026-03-29T03:00:00.000+02:00"},  // just after the spring change
      {1774745999.25, "Europe/Berlin", "2026-03-29T01:59:59.250+01:00"},
      {1700000000, "Asia/Kathmandu", "2023-11-15T03:58:20.000+05:45"},
      {1700000000, "America/St_Johns", "2023-11-14T18:43:20.000-03:30"},
      {-1, "UTC", "1969-12-31T23:59:59.000+00:00"},
      // Truncated, never rounded: the last moment before the spring change stays before it.
      {1774745999.9996, "Europe/Berlin", "2026-03-29T01:59:59.999+01:00"},
      // Offsets with seconds: Liberia until 1972, and local mean time before standard time.
      {-315616530, "Africa/Monrovia", "1960-01-01T00:00:00.000-00:44:30"},
      {-2524521600, "Europe/Berlin", "1890-01-01T00:53:28.000+00:53:28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatISO8601(Date::unixTimestamp(c.unix), c.zone), c.expected) << c.zone;
  }
}

TEST(ISO8601, ParsesOffsetsAndLocalWallTime) {
  struct Case {
    const char* text;
    const char* zone;
    double unix;
  };
  // A written offset overrides the zone argument, which serves only texts without one: 19:47:53 in
  // Berlin in December is 18:47:53 UTC. On 2026-10-25 Berlin has 02:30 twice, and +01:00 selects
  // the second, 01:30 UTC.
  const Case cases[] = {
      {"2026-12-13T18:47:53Z", "UTC", 1797187673},
      {"2026-12-13T19:47:53+01:00", "UTC", 1797187673},
      {"2026-12-13T19:47:53+0100", "UTC", 1797187673},
      {"2026-12-13T19:47:53.5", "Europe/Berlin", 1797187673.5},
      {"2026-12-13 19:47", "Europe/Berlin", 1797187620},
      {"1960-01-01T00:00:00-00:44:30", "UTC", -315616530},
      {"1960-01-01T00:00:00-004430", "UTC", -315616530},
      {"2026-10-25T02:30:00+01:00", "Europe/Berlin", 1792891800},  // an offset picks the repeated hour
  };
  for (const Case& c : cases) {
    auto parsed = parseISO8601(c.text, c.zone);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), c.unix) << c.text;
  }
  // Parsing is strict: February 30 does not roll over into March, a date needs a time, nothing may
  // follow the zone, and an offset must use colons throughout or not at all, with its seconds
  // below 60.
  for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-12-13",
                          "2026-12-13T25:00:00Z", "2026-12-13T10:00:00+1", "2026-12-13T10:00:00Zjunk",
                          "2026-12-13T10:00:00+01:0030", "2026-12-13T10:00:00+01:00:60"}) {
    EXPECT_FALSE(parseISO8601(bad, "UTC")) << bad;
  }
}

TEST(ISO8601, FarOutInstantsWriteAsTheNearestFourDigitYearText) {
  struct Case {
    double secondsSinceReferenceDate;
    const char* expected;
  };
  // In milliseconds 9.3e15 seconds is 9.3e18, beyond the largest 64-bit integer (about 9.22e18),
  // so the limit has to apply before any such conversion. NaN compares false with everything and
  // needs a defined end too, here the lower one.
  const Case cases[] = {
      {9.3e15, "9999-12-31T23:59:59.999+00:00"},
      {1e300, "9999-12-31T23:59:59.999+00:00"},
      {std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59.999+00:00"},
      {-9.3e15, "0000-01-01T00:00:00.000+00:00"},
      {std::nan(""), "0000-01-01T00:00:00.000+00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatISO8601(Date(c.secondsSinceReferenceDate), "UTC"), c.expected)
        << c.secondsSinceReferenceDate;
  }
  // Zones with the widest offsets still give four-digit years, up to the last millisecond they hold.
  EXPECT_EQ(formatISO8601(Date(9.3e15), "Pacific/Kiritimati"), "9999-12-31T23:59:59.999+14:00");
  // The limit applies to the local wall time, not to the UTC instant, which would otherwise shift
  // to the year before 0000 here. The sign in Etc names is reversed: GMT+12 is twelve hours behind
  // UTC.
  EXPECT_EQ(formatISO8601(Date(-9.3e15), "Etc/GMT+12"), "0000-01-01T00:00:00.000-12:00");
}

TEST(ISO8601, TextToTheMillisecondSurvivesARoundTrip) {
  // Near year 1 a double holds seconds only in steps of about 0.000008, so .007 may be stored
  // slightly low. Plain truncation could then print .006, yet the formatter must still cut .9996
  // to .999.
  for (const char* text :
       {"2026-03-29T01:59:59.999+01:00", "2001-01-01T00:00:00.001+00:00", "1969-12-31T23:59:59.999+00:00",
        "2026-12-13T18:47:53.123+00:00", "0001-01-01T00:00:00.007+00:00", "9999-12-31T23:59:59.999+00:00",
        "0000-01-01T00:00:00.000+00:00"}) {
    // The offset is not kept in a Date, so the text comes back unchanged only in a zone that has
    // the same offset at that instant.
    const auto zone = std::string(text).ends_with("+01:00") ? "Europe/Berlin" : "UTC";
    const auto date = parseISO8601(text, zone);
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(formatISO8601(*date, zone), text);
  }
}

// A wall time the zone skipped resolves to the first instant after the gap, one it repeated to its first
// occurrence: as the calendar resolves the same wall time reached by adding a day.
TEST(ISO8601, LocalTimesInGapsAndOverlapsResolveAsTheCalendarDoes) {
  struct Case {
    const char* zone;
    const char* wallTime;
    const char* dayBefore;
    const char* expected;
  };
  // A time in a gap is not moved on by the gap's length: 02:30:00.750 becomes 03:00:00.000, not
  // 03:30:00.750, so its fraction is lost as well.
  const Case cases[] = {
      {"Europe/Berlin", "2026-03-29T02:30", "2026-03-28T02:30", "2026-03-29T03:00:00.000+02:00"},
      {"Europe/Berlin", "2026-03-29T02:30:00.750", "2026-03-28T02:30:00.750",
       "2026-03-29T03:00:00.000+02:00"},
      {"Europe/Berlin", "2026-10-25T02:30", "2026-10-24T02:30", "2026-10-25T02:30:00.000+02:00"},
      {"Asia/Beirut", "2026-03-29T00:00", "2026-03-28T00:00", "2026-03-29T01:00:00.000+03:00"},
      {"America/Havana", "2026-11-01T00:30", "2026-10-31T00:30", "2026-11-01T00:30:00.000-04:00"},
      // Greenland skips 23:00 to 24:00 of the Saturday; Kazakhstan repeated 23:00 to 24:00 of 2024-02-29.
      {"America/Nuuk", "2025-03-29T23:30", "2025-03-28T23:30", "2025-03-30T00:00:00.000-01:00"},
      {"Asia/Almaty", "2024-02-29T23:30", "2024-02-28T23:30", "2024-02-29T23:30:00.000+06:00"},
      // Samoa skipped the whole of 2011-12-30.
      {"Pacific/Apia", "2011-12-30T12:00", "2011-12-29T12:00", "2011-12-31T00:00:00.000+14:00"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseISO8601(c.wallTime, c.zone);
    ASSERT_TRUE(parsed) << c.wallTime;
    EXPECT_EQ(formatISO8601(*parsed, c.zone), c.expected) << c.zone << " " << c.wallTime;
    const Calendar calendar = Calendar::create(c.zone, "en_US").value();
    // Adding a day keeps the wall time, so from dayBefore the calendar lands on the same skipped
    // or repeated time and must choose the same instant as the parser.
    EXPECT_EQ(calendar.dateByAddingDays(1, parseISO8601(c.dayBefore, c.zone).value()), parsed)
        << c.zone << " " << c.wallTime;
  }
}

}  // namespace
}  // namespace platform
