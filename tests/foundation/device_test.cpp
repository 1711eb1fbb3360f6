#include "platform/foundation/device.h"

#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/icu_locale.h"
#include "tests/support/scoped_environment.h"

namespace platform {
namespace {

using testing_support::ScopedEnvironment;

TEST(Device, LocaleComesFromTheFirstLocaleVariableSet) {
  struct Case {
    std::optional<std::string> lcAll, lcTime, lang;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "de_DE.UTF-8", "de_DE"},
      {std::nullopt, std::nullopt, "de_DE.UTF-8@euro", "de_DE"},
      {std::nullopt, "fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR"},
      // The C locale in any encoding is the platform's fixed locale, not ICU's root locale.
      {std::nullopt, std::nullopt, "C", "en_US_POSIX"},
      {std::nullopt, std::nullopt, "C.UTF-8", "en_US_POSIX"},
      {std::nullopt, std::nullopt, "POSIX", "en_US_POSIX"},
      {"C.UTF-8", std::nullopt, "de_DE.UTF-8", "en_US_POSIX"},  // LC_ALL decides when it is set
      {"", "", "", "en_US_POSIX"},
      {std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX"},
  };
  for (const Case& c : cases) {
    const ScopedEnvironment environment({{"LC_ALL", c.lcAll}, {"LC_TIME", c.lcTime}, {"LANG", c.lang}});
    EXPECT_EQ(currentLocaleId(), c.expected) << c.lang.value_or("(unset)");
  }
  // ICU's root locale starts the week on Monday; the platform's C locale on Sunday.
  const ScopedEnvironment cUtf8({{"LC_ALL", std::nullopt}, {"LC_TIME", std::nullopt}, {"LANG", "C.UTF-8"}});
  EXPECT_EQ(Calendar::current().firstWeekday(), 1);
}

TEST(Device, TimeZoneComesFromTZOrTZIsRefused) {
  {
    const ScopedEnvironment tz("TZ", ":Asia/Tokyo");
    EXPECT_EQ(currentTimeZoneId(), "Asia/Tokyo");
    EXPECT_TRUE(checkTimeZoneSetting());
  }
  {
    const ScopedEnvironment tz("TZ", "Mars/Olympus");
    EXPECT_FALSE(isKnownTimeZone(currentTimeZoneId()));
    const auto checked = checkTimeZoneSetting();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().rfind("TZ \"Mars/Olympus\" names no time zone", 0), 0u);
  }
  {
    const ScopedEnvironment tz("TZ", std::nullopt);
    EXPECT_TRUE(isKnownTimeZone(currentTimeZoneId())) << currentTimeZoneId();
    EXPECT_TRUE(checkTimeZoneSetting());
  }
}

// The locale ids the device and the calendar read, as ICU's canonical form names them: old language codes
// replaced, BCP 47 tags turned into ICU's, the "fw" keyword kept for the calendar's first weekday. The fixed
// locale is taken as it stands (without building ICU's table of aliases), and must come out as it went in.
TEST(Device, LocaleIdsAreCanonical) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US_POSIX", "en_US_POSIX"},
      {"iw_IL", "he_IL"},
      {"in_ID", "id_ID"},
      {"en-US", "en_US"},
      {"de-DE-u-fw-mon", "de_DE@fw=mon"},
      {"zh-Hant-TW", "zh_Hant_TW"},
  };
  for (const auto& [id, expected] : cases) EXPECT_STREQ(canonicalLocale(id).getName(), expected) << id;
}

}  // namespace
}  // namespace platform
