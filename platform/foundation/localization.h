#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The localizations an app's bundle holds, in the bundle's own names ("en", "pt-BR", "zh-Hant"), and its
// development language, which runs when none of the preferred languages matches.
struct AppLocalizations {
  std::vector<std::string> available;
  std::string development;
};

// Declares the running app's localizations for the whole process (the bundle does so when it is loaded).
// Until then the device's first preferred language runs as it stands.
void setAppLocalizations(AppLocalizations localizations);

// The localization that runs for `preferred` languages, in order: ICU's LocaleMatcher finds the first
// preferred language the bundle serves, with script and region fallbacks (zh-Hant-TW → zh-Hant, en-IN →
// en-GB before en, es-MX → es-419, pt-PT → pt-BR when only that exists). With no match, the development
// language, else "en", else the first localization. Empty `app.available`: the first preferred language.
std::string matchLocalization(const std::vector<std::string>& preferred, const AppLocalizations& app);

// The locale the app's code runs with: the localization's language and script with the device locale's
// region and keywords (English on an ar_EG device: en_EG). A numbering system the language does not use
// is dropped (ar_AE@numbers=arab under English: en_AE).
std::string localeForLocalization(const std::string& localization, const std::string& deviceLocaleId);

// The locale a language is most often used in, by ICU's likely subtags, as language and region ("ar":
// ar_EG, "ja": ja_JP, "zh-Hant": zh_TW); the language itself when ICU knows no region for it.
std::string likelyLocaleId(const std::string& languageId);

// The device's preferred languages: the settings' list, else the language, script and region of the
// device's locale.
std::vector<std::string> preferredLanguages();
// The running localization and the current locale for the device settings in force on this thread.
std::string currentLocalization();

// True when `languageId` is written right to left (Arabic, Hebrew, Persian, Urdu, ...), by ICU's likely
// script for the language.
bool isRightToLeftLanguage(const std::string& languageId);

// The CLDR plural category ("zero", "one", "two", "few", "many", "other") of `number` in the language of
// `localeId`, by ICU's plural rules.
std::string pluralCategory(const std::string& localeId, long long number);

// `number` in decimal with the digits of the locale's default numbering system (ar_EG: ١٢; en_US: 12), no
// grouping; the minus sign stays ASCII.
std::string localizedInteger(long long number, const std::string& localeId);

}  // namespace platform
