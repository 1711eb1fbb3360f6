#include "platform/foundation/localization.h"

#include <unicode/localebuilder.h>
#include <unicode/localematcher.h>
#include <unicode/numsys.h>
#include <unicode/plurrule.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/device.h"
#include "platform/foundation/icu_locale.h"

namespace platform {
namespace {

struct AppState {
  std::mutex mutex;
  AppLocalizations localizations;
  std::uint64_t generation = 0;
};

AppState& appState() {
  static AppState state;
  return state;
}

// Per-thread memory of ICU objects by locale id; a server sees few distinct locales, and the bound keeps a
// stream of odd ids from growing it without end.
template <class Value>
Value& remembered(std::map<std::string, Value>& memory, const std::string& id, auto make) {
  if (auto found = memory.find(id); found != memory.end()) return found->second;
  if (memory.size() >= 64) memory.clear();
  return memory.emplace(id, make()).first->second;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += item + '\n';
  return out;
}

// The localization and locale last worked out on this thread, and what they were worked out from:
// every calendar and date formatter asks for the current locale.
struct CurrentLocale {
  std::string key;
  std::string localization;
  std::string locale;
};

const CurrentLocale& currentLocale() {
  thread_local CurrentLocale memory;
  const std::string device = currentDeviceLocaleId();
  AppState& state = appState();
  // Matching is rare (a new request's settings, a new bundle); the lock is held through it so a bundle
  // changing meanwhile is never half seen.
  std::lock_guard lock(state.mutex);
  std::string key =
      std::to_string(state.generation) + '\n' + device + '\n' + joined(deviceSettings().languages);
  if (key != memory.key) {
    const std::vector<std::string> preferred = preferredLanguages();
    memory.localization = matchLocalization(preferred, state.localizations);
    memory.locale = localeForLocalization(memory.localization, device);
    memory.key = std::move(key);
  }
  return memory;
}

// The common case without the matcher (whose data costs a cold start about 2 ms): the first preferred
// language's own language is a localization and no other localization shares it (en-US with {en, ar, de}),
// where the matcher can only answer that one.
std::optional<std::string> soleLocalizationOfFirstLanguage(const std::vector<std::string>& preferred,
                                                           const AppLocalizations& app) {
  if (preferred.empty()) return std::nullopt;
  const std::string& first = preferred.front();
  const std::string language = first.substr(0, first.find_first_of("-_"));
  std::optional<std::string> found;
  for (const auto& name : app.available) {
    if (name == language)
      found = name;
    else if (name.substr(0, name.find_first_of("-_")) == language)
      return std::nullopt;
  }
  return found;
}

}  // namespace

void setAppLocalizations(AppLocalizations localizations) {
  AppState& state = appState();
  std::lock_guard lock(state.mutex);
  state.localizations = std::move(localizations);
  ++state.generation;
}

std::string matchLocalization(const std::vector<std::string>& preferred, const AppLocalizations& app) {
  if (app.available.empty()) return preferred.empty() ? std::string("en") : preferred.front();
  if (auto obvious = soleLocalizationOfFirstLanguage(preferred, app)) return *obvious;
  UErrorCode status = U_ZERO_ERROR;
  std::vector<icu::Locale> supported;
  for (const auto& name : app.available) supported.push_back(canonicalLocale(name));
  std::vector<icu::Locale> desired;
  for (const auto& name : preferred) desired.push_back(canonicalLocale(name));
  icu::LocaleMatcher matcher = icu::LocaleMatcher::Builder()
                                   .setSupportedLocales(supported.begin(), supported.end())
                                   .setNoDefaultLocale()
                                   .build(status);
  if (U_SUCCESS(status) && !desired.empty()) {
    icu::Locale::RangeIterator<std::vector<icu::Locale>::iterator> range(desired.begin(), desired.end());
    icu::LocaleMatcher::Result result = matcher.getBestMatchResult(range, status);
    if (U_SUCCESS(status) && result.getSupportedIndex() >= 0)
      return app.available[static_cast<std::size_t>(result.getSupportedIndex())];
  }
  for (const std::string& fallback : {app.development, std::string("en")}) {
    for (const auto& name : app.available) {
      if (name == fallback) return name;
    }
  }
  return app.available.front();
}

std::string likelyLocaleId(const std::string& languageId) {
  icu::Locale likely = canonicalLocale(languageId);
  UErrorCode status = U_ZERO_ERROR;
  likely.addLikelySubtags(status);
  if (U_FAILURE(status) || *likely.getCountry() == '\0') return languageId;
  return std::string(likely.getLanguage()) + "_" + likely.getCountry();
}

std::string localeForLocalization(const std::string& localization, const std::string& deviceLocaleId) {
  const icu::Locale device = canonicalLocale(deviceLocaleId);
  const icu::Locale language = canonicalLocale(localization);
  if (std::string(device.getLanguage()) == language.getLanguage()) {
    // Same language: the device's locale as it stands, unless the localization names another script
    // (zh-Hant on a zh_CN device writes traditional characters).
    if (*language.getScript() == '\0') return deviceLocaleId;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale likely(device);
    likely.addLikelySubtags(status);
    if (U_SUCCESS(status) && std::string(likely.getScript()) == language.getScript()) return deviceLocaleId;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::LocaleBuilder builder;
  builder.setLocale(device).setLanguage(language.getLanguage()).setScript(language.getScript());
  char numbers[64] = {};
  device.getKeywordValue("numbers", numbers, sizeof numbers, status);
  if (U_SUCCESS(status) && numbers[0] != '\0' && std::string(numbers) != "latn") {
    // Kept only when it is the new language's own numbering system in that region.
    UErrorCode ignored = U_ZERO_ERROR;
    icu::LocaleBuilder plain;
    plain.setLanguage(language.getLanguage()).setRegion(device.getCountry());
    const icu::Locale plainLocale = plain.build(ignored);
    const std::unique_ptr<icu::NumberingSystem> own(
        icu::NumberingSystem::createInstance(plainLocale, ignored));
    if (U_FAILURE(ignored) || !own || std::string(own->getName()) != numbers)
      builder.setUnicodeLocaleKeyword("nu", "");
  }
  status = U_ZERO_ERROR;
  const icu::Locale built = builder.build(status);
  if (U_FAILURE(status) || built.isBogus()) return language.getName();
  return built.getName();
}

std::vector<std::string> preferredLanguages() {
  const DeviceSettings& settings = deviceSettings();
  if (!settings.languages.empty()) return settings.languages;
  // The device locale's language, script and region (zh_TW → zh-TW, which the matcher reads as
  // traditional Chinese; en_IN → en-IN, nearer en-GB than en-US), as a phone set to it prefers.
  const icu::Locale locale = canonicalLocale(currentDeviceLocaleId());
  std::string language = locale.getLanguage();
  if (language.empty()) return {"en"};
  if (*locale.getScript() != '\0') language += std::string("-") + locale.getScript();
  if (*locale.getCountry() != '\0') language += std::string("-") + locale.getCountry();
  return {language};
}

std::string currentLocalization() { return currentLocale().localization; }

std::string currentLocaleId() { return currentLocale().locale; }

bool isRightToLeftLanguage(const std::string& languageId) {
  // Asked at every layout, nearly always with the same language: ICU finds the likely script each time.
  thread_local std::map<std::string, bool> memory;
  return remembered(memory, languageId, [&] { return canonicalLocale(languageId).isRightToLeft(); });
}

std::string pluralCategory(const std::string& localeId, long long number) {
  thread_local std::map<std::string, std::unique_ptr<icu::PluralRules>> memory;
  const auto& rules = remembered(memory, localeId, [&] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> made(icu::PluralRules::forLocale(canonicalLocale(localeId), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  });
  if (!rules) return "other";
  std::string category;
  rules->select(static_cast<double>(number)).toUTF8String(category);
  return category;
}

std::string localizedInteger(long long number, const std::string& localeId) {
  // The locale's ten digits, or none where it writes Latin digits or counts in a non-decimal system.
  thread_local std::map<std::string, std::vector<std::string>> memory;
  const auto& digits = remembered(memory, localeId, [&] {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberingSystem> system(
        icu::NumberingSystem::createInstance(canonicalLocale(localeId), status));
    if (U_FAILURE(status) || !system || system->isAlgorithmic() || system->getRadix() != 10 ||
        std::string(system->getName()) == "latn")
      return out;
    const icu::UnicodeString description = system->getDescription();
    for (int32_t at = 0; at < description.length(); at = description.moveIndex32(at, 1)) {
      std::string digit;
      icu::UnicodeString(description.char32At(at)).toUTF8String(digit);
      out.push_back(std::move(digit));
    }
    if (out.size() != 10) out.clear();
    return out;
  });
  std::string plain = std::to_string(number);
  if (digits.empty()) return plain;
  std::string out;
  for (char c : plain)
    out += c >= '0' && c <= '9' ? digits[static_cast<std::size_t>(c - '0')] : std::string(1, c);
  return out;
}

}  // namespace platform
