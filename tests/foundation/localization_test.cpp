#include "platform/foundation/localization.h"

#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/device.h"

namespace platform {
namespace {

// The platform's answers for preferred languages against a bundle's localizations.
TEST(Localization, MatchesPreferredLanguagesAsThePlatformDoes) {
  struct Case {
    std::vector<std::string> preferred;
    AppLocalizations app;
    std::string runs;
  };
  const Case cases[] = {
      {{"zh-Hant-TW"}, {{"en", "zh-Hans", "zh-Hant"}, "en"}, "zh-Hant"},
      {{"zh-TW"}, {{"en", "zh-Hans", "zh-Hant"}, "en"}, "zh-Hant"},
      {{"zh-CN"}, {{"en", "zh-Hans", "zh-Hant"}, "en"}, "zh-Hans"},
      {{"en-IN"}, {{"en", "en-GB"}, "en"}, "en-GB"},
      {{"en-US"}, {{"en", "en-GB"}, "en"}, "en"},
      {{"es-MX"}, {{"es", "es-419"}, "es"}, "es-419"},
      {{"pt-PT"}, {{"en", "pt-BR"}, "en"}, "pt-BR"},
      {{"en-GB"}, {{"de", "en"}, "de"}, "en"},  // a regional variant falls back to its language
      {{"ar", "en"}, {{"en"}, "en"}, "en"},     // the first preferred language the bundle has wins
      {{"fr", "de"}, {{"de", "en", "fr"}, "en"}, "fr"},
      {{"pa", "hi"}, {{"fr", "en", "de"}, "fr"}, "en"},  // Hindi readers are served English, as on the phone
      {{"ja"}, {{"fr", "en", "de"}, "fr"}, "fr"},        // nothing matches: the development language
      {{"ja"}, {{"fr", "en", "de"}, "it"}, "en"},        // ... else English
      {{"pa"}, {{"fr", "de"}, "it"}, "fr"},              // ... else the first localization
      {{"ar-EG"}, {{}, ""}, "ar-EG"},                    // no bundle declared: the preferred language
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchLocalization(c.preferred, c.app), c.runs) << c.preferred.front();
  }
}

// The current locale: the localization's language with the device's region and keywords.
TEST(Localization, LocaleTakesTheLanguageOfTheLocalizationAndTheRestOfTheDevice) {
  struct Case {
    const char* localization;
    const char* device;
    const char* locale;
  };
  const Case cases[] = {
      {"en", "ar_EG", "en_EG"},
      {"en", "th_TH", "en_TH"},
      {"en", "ar_AE@numbers=arab", "en_AE"},  // English does not count in Arabic digits
      {"ar", "ar_EG", "ar_EG"},
      {"ar", "en_EG", "ar_EG"},
      {"en", "en_US_POSIX", "en_US_POSIX"},
      {"de", "en_US@fw=mon", "de_US@fw=mon"},  // keywords stay
      {"zh-Hant", "zh_TW", "zh_TW"},
      {"zh-Hant", "zh_CN", "zh_Hant_CN"},
      {"en", "zh_Hant_TW", "en_TW"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localeForLocalization(c.localization, c.device), c.locale) << c.localization << " " << c.device;
  }
}

// CLDR's likely subtags (supplemental likelySubtags.xml): the region a language is most used in.
TEST(Localization, LikelyLocaleOfALanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"ar", "ar_EG"},      {"ja", "ja_JP"},      {"hi", "hi_IN"}, {"ur", "ur_PK"},
      {"zh-Hant", "zh_TW"}, {"zh-Hans", "zh_CN"}, {"pt", "pt_BR"}, {"en", "en_US"},
  };
  for (const auto& [language, locale] : cases) EXPECT_EQ(likelyLocaleId(language), locale) << language;
}

// An English-only app on an Egyptian Arabic phone: English names, the region's Saturday first.
TEST(Localization, EnglishOnlyAppOnAnArabicDeviceRunsAsEnglishInEgypt) {
  setAppLocalizations({{"en"}, "en"});
  DeviceSettings settings;
  settings.localeId = "ar_EG";
  settings.timeZoneId = "Africa/Cairo";
  setDeviceSettings(settings);
  EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"ar-EG"});
  EXPECT_EQ(currentLocalization(), "en");
  EXPECT_EQ(currentLocaleId(), "en_EG");
  EXPECT_EQ(currentDeviceLocaleId(), "ar_EG");
  EXPECT_EQ(Calendar::current().firstWeekday(), 7);
  DateFormatter formatter;
  formatter.setDateFormat("EEEE");
  EXPECT_EQ(formatter.stringFromDate(Date::unixTimestamp(1774180800)), "Sunday");

  // Localized into Arabic too, and the phone prefers it: Arabic runs, right to left.
  setAppLocalizations({{"ar", "en"}, "en"});
  EXPECT_EQ(currentLocalization(), "ar");
  EXPECT_EQ(currentLocaleId(), "ar_EG");
  EXPECT_TRUE(isRightToLeftLanguage(currentLocalization()));
  settings.languages = {"en", "ar"};
  setDeviceSettings(settings);
  EXPECT_EQ(currentLocalization(), "en");
  setDeviceSettings({});
  setAppLocalizations({});
}

TEST(Localization, PluralCategoriesAndDigitsOfTheLocale) {
  struct Case {
    const char* locale;
    long long number;
    const char* category;
    const char* digits;
  };
  const Case cases[] = {
      {"ar_EG", 0, "zero", "٠"},    {"ar_EG", 1, "one", "١"},      {"ar_EG", 2, "two", "٢"},
      {"ar_EG", 3, "few", "٣"},     {"ar_EG", 11, "many", "١١"},   {"ar_EG", 100, "other", "١٠٠"},
      {"ru_RU", 0, "many", "0"},    {"ru_RU", 21, "one", "21"},    {"ru_RU", 3, "few", "3"},
      {"he_IL", 2, "two", "2"},     {"ja_JP", 1, "other", "1"},    {"fa_IR", 12, "other", "۱۲"},
      {"en_US", -3, "other", "-3"}, {"ar_EG", -12, "many", "-١٢"}, {"ar_AE", 12, "many", "12"},
      {"hi_IN", 1, "one", "1"},     {"bn_BD", 5, "other", "৫"},    {"my_MM", 7, "other", "၇"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pluralCategory(c.locale, c.number), c.category) << c.locale << " " << c.number;
    EXPECT_EQ(localizedInteger(c.number, c.locale), c.digits) << c.locale << " " << c.number;
  }
}

TEST(Localization, RightToLeftLanguages) {
  for (const char* language : {"ar", "he", "fa", "ur", "ar-EG", "yi"})
    EXPECT_TRUE(isRightToLeftLanguage(language));
  for (const char* language : {"en", "de", "zh-Hant", "ja", "hi", "en-EG"})
    EXPECT_FALSE(isRightToLeftLanguage(language));
}

}  // namespace
}  // namespace platform
