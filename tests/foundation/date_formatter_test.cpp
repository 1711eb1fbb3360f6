/*
 * Formats one instant through DateFormatter and compares the text, first with locale, zone and
 * pattern set by hand, then with the defaults a new formatter takes from the device settings.
 * Those settings outlive the formatter, so the second test also puts them back.
 */
#include "platform/foundation/date_formatter.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"

namespace platform {
namespace {

TEST(DateFormatter, WritesThePatternInTheLocaleAndZone) {
  struct Case {
    const char* locale;
    const char* zone;
    const char* pattern;
    const char* expected;
  };
  // 23:30 UTC on Monday 2026-03-23: already Tuesday in Berlin, Tehran and Tokyo.
  const Case cases[] = {
      {"en_US", "UTC", "EEEE", "Monday"},
      {"en_US", "America/New_York", "EEEE, HH:mm", "Monday, 19:30"},
      {"de_DE", "Europe/Berlin", "yyyy-MM-dd HH:mm EEEE", "2026-03-24 00:30 Dienstag"},
      {"fa_IR", "Asia/Tehran", "yyyy/MM/dd EEEE",
       "۱۴۰۵/۰۱/۰۴ سه‌شنبه"},  // Persian calendar and digits
      {"ja_JP@calendar=japanese", "Asia/Tokyo", "Gy EEEE", "令和8 火曜日"},
      {"en_US", "UTC", "'day' D", "day 82"},
      {"en_US", "Europe/Berlin", "HH:mm zzzz", "00:30 Central European Standard Time"},
      // Greenland's -02 of 2023 on (ICU 72's own rules still had -03).
      {"en_US", "America/Nuuk", "HH:mm xxx", "21:30 -02:00"},
  };
  // The rows share this instant and differ only in their settings: 23:30 UTC is 19:30 in New York,
  // four hours behind in late March, and day 82 is 31 + 28 + 23.
  const Date instant = parseISO8601("2026-03-23T23:30:00Z", "UTC").value();
  for (const Case& c : cases) {
    DateFormatter formatter;
    formatter.setLocale(c.locale);
    formatter.setTimeZone(c.zone);
    formatter.setDateFormat(c.pattern);
    EXPECT_EQ(formatter.stringFromDate(instant), c.expected) << c.locale << " " << c.pattern;
  }
}

TEST(DateFormatter, StartsWithTheDevicesLocaleAndZone) {
  setDeviceSettings({std::nullopt, "Asia/Tokyo", "fr_FR", {}});
  DateFormatter formatter;
  // Resetting before any formatting shows that the formatter took its defaults at construction:
  // "mardi" and 08:30 (23:30 plus nine hours) no longer match the device settings.
  setDeviceSettings({});
  formatter.setDateFormat("EEEE HH:mm");
  EXPECT_EQ(formatter.stringFromDate(parseISO8601("2026-03-23T23:30:00Z", "UTC").value()), "mardi 08:30");
}

}  // namespace
}  // namespace platform
