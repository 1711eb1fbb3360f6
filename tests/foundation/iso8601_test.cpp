#include "platform/foundation/iso8601.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Date, UnixTimestampKeepsFractionsAndTheReferenceOffset) {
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
  const Case cases[] = {
      {0, "UTC", "1970-01-01T00:00:00.000+00:00"},
      {1774746000, "Europe/Berlin", "2026-03-29T03:00:00.000+02:00"},  // just after the spring change
      {1774745999.25, "Europe/Berlin", "2026-03-29T01:59:59.250+01:00"},
      {1700000000, "Asia/Kathmandu", "2023-11-15T03:58:20.000+05:45"},
      {1700000000, "America/St_Johns", "2023-11-14T18:43:20.000-03:30"},
      {-1, "UTC", "1969-12-31T23:59:59.000+00:00"},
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
  const Case cases[] = {
      {"2026-12-13T18:47:53Z", "UTC", 1797187673},
      {"2026-12-13T19:47:53+01:00", "UTC", 1797187673},
      {"2026-12-13T19:47:53+0100", "UTC", 1797187673},
      {"2026-12-13T19:47:53.5", "Europe/Berlin", 1797187673.5},
      {"2026-12-13 19:47", "Europe/Berlin", 1797187620},
  };
  for (const Case& c : cases) {
    auto parsed = parseISO8601(c.text, c.zone);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), c.unix) << c.text;
  }
  for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-12-13",
                          "2026-12-13T25:00:00Z", "2026-12-13T10:00:00+1", "2026-12-13T10:00:00Zjunk"}) {
    EXPECT_FALSE(parseISO8601(bad, "UTC")) << bad;
  }
}

}  // namespace
}  // namespace platform
