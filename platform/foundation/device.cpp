#include "platform/foundation/device.h"

#include <unicode/locid.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/foundation/tz_database.h"

namespace platform {
namespace {

DeviceSettings& settings() {
  static DeviceSettings value;
  return value;
}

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

void setDeviceSettings(DeviceSettings value) { settings() = std::move(value); }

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

std::optional<std::string> timeZoneSettingProblem() {
  const char* tz = tzSetting();
  if (tz == nullptr || environmentZone()) return std::nullopt;
  return std::string("TZ \"") + tz +
         "\" names no time zone: give a zone of the tz database (Europe/Berlin), a path to one, or a POSIX "
         "rule such as CET-1CEST,M3.5.0,M10.5.0/3";
}

std::string currentLocaleId() { return settings().localeId ? *settings().localeId : fromEnvironmentLocale(); }

bool isKnownLocale(const std::string& id) {
  if (id.empty()) return false;
  icu::Locale locale = icu::Locale::createCanonical(id.c_str());
  if (locale.isBogus() || std::string(locale.getLanguage()).empty()) return false;
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    if (std::string(available[i].getLanguage()) == locale.getLanguage()) return true;
  }
  return false;
}

}  // namespace platform
