#include "platform/foundation/device.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ures.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/foundation/icu_locale.h"
#include "platform/foundation/tz_database.h"

namespace platform {
namespace {

DeviceSettings& processSettings() {
  static DeviceSettings value;
  return value;
}

thread_local const DeviceSettings* threadSettings = nullptr;

const DeviceSettings& settings() { return threadSettings ? *threadSettings : processSettings(); }

std::string fromEnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // "de_DE.UTF-8@euro" -> "de_DE"; POSIX lets the first variable that is set decide.
    const std::string_view text(value);
    const std::string id(text.substr(0, text.find_first_of(".@")));
    return id == "C" || id == "POSIX" || id.empty() ? "en_US_POSIX" : id;
  }
  return "en_US_POSIX";
}

const char* tzSetting() {
  const char* tz = std::getenv("TZ");
  return tz != nullptr && *tz != '\0' ? tz : nullptr;
}

// The zone TZ or else the host names, found once per value of TZ and TZDIR: every date written asks for it.
std::optional<std::string> environmentZone() {
  static std::mutex mutex;
  static std::optional<std::string> key;
  static std::optional<std::string> id;
  const char* tz = tzSetting();
  std::string now = std::string(tz != nullptr ? tz : "") + '\n' + tzDatabaseDirectory();
  std::lock_guard lock(mutex);
  if (key != now) {
    id = tz != nullptr ? timeZoneIdFromTZ(tz) : std::optional(hostTimeZoneId());
    key = std::move(now);
  }
  return id;
}

}  // namespace

void setDeviceSettings(DeviceSettings value) { processSettings() = std::move(value); }

ScopedDeviceSettings::ScopedDeviceSettings(const DeviceSettings& settings) : previous_(threadSettings) {
  threadSettings = &settings;
}

ScopedDeviceSettings::~ScopedDeviceSettings() { threadSettings = previous_; }

const DeviceSettings& deviceSettings() { return settings(); }

Date Date::now() {
  if (settings().fixedNow) return *settings().fixedNow;
  auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return Date::unixTimestamp(std::chrono::duration<double>(since1970).count());
}

std::string currentTimeZoneId() {
  if (settings().timeZoneId) return *settings().timeZoneId;
  if (auto id = environmentZone()) return *id;
  // TZ names nothing: its own text, which isKnownTimeZone refuses and a calendar would read as UTC.
  const char* tz = tzSetting();
  return tz != nullptr ? tz : "";
}

Result<void, std::string> checkTimeZoneSetting() {
  const char* tz = tzSetting();
  if (tz == nullptr || environmentZone()) return {};
  return Failure{std::string("TZ \"") + tz +
                 "\" names no time zone: give a zone of the tz database (Europe/Berlin), a path to one, or a "
                 "POSIX rule such as CET-1CEST,M3.5.0,M10.5.0/3"};
}

std::string currentDeviceLocaleId() {
  return settings().localeId ? *settings().localeId : fromEnvironmentLocale();
}

bool isKnownLocale(const std::string& id) {
  if (id.empty()) return false;
  icu::Locale locale = canonicalLocale(id);
  if (locale.isBogus() || std::string(locale.getLanguage()).empty()) return false;
  // The language among the installed locales: one lookup in the data's index. (Listing the available locales
  // builds every one of them, a few milliseconds of a cold start.)
  UErrorCode status = U_ZERO_ERROR;
  const icu::LocalUResourceBundlePointer index(ures_openDirect(nullptr, "res_index", &status));
  const icu::LocalUResourceBundlePointer installed(
      ures_getByKey(index.getAlias(), "InstalledLocales", nullptr, &status));
  const icu::LocalUResourceBundlePointer entry(
      ures_getByKey(installed.getAlias(), locale.getLanguage(), nullptr, &status));
  if (U_FAILURE(status)) return false;
  // ICU keeps an entry for every distinct locale name it opens (about 200 bytes each, measured: 20,000
  // invented "en_US_X<n>" grew the render service by 4 MB), so the parts that can be invented without end
  // must be real: a script ICU knows, and a variant only as part of a locale the data has ("en_US_POSIX").
  const std::string_view script = locale.getScript();
  if (!script.empty() && u_getPropertyValueEnum(UCHAR_SCRIPT, locale.getScript()) == UCHAR_INVALID_CODE)
    return false;
  if (std::string_view(locale.getVariant()).empty()) return true;
  const icu::LocalUResourceBundlePointer whole(
      ures_getByKey(installed.getAlias(), locale.getBaseName(), nullptr, &status));
  return U_SUCCESS(status);
}

}  // namespace platform
