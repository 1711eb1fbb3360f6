#include "platform/foundation/device.h"

#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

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
    if (value != nullptr && *value != '\0' && std::string(value) != "C" && std::string(value) != "POSIX") {
      std::string id(value);
      return id.substr(0, id.find('.'));  // drop the encoding: "de_DE.UTF-8" -> "de_DE"
    }
  }
  return "en_US_POSIX";
}

std::string systemTimeZoneId() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    return std::string(*tz == ':' ? tz + 1 : tz);
  }
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  zone->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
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
  return settings().timeZoneId ? *settings().timeZoneId : systemTimeZoneId();
}

std::string currentLocaleId() { return settings().localeId ? *settings().localeId : fromEnvironmentLocale(); }

bool isKnownTimeZone(const std::string& id) {
  if (id.empty()) return false;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  return zone && *zone != icu::TimeZone::getUnknown();
}

std::vector<std::string> knownTimeZoneIds() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> ids(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL, nullptr, nullptr, status));
  std::vector<std::string> out;
  if (U_FAILURE(status) || !ids) return out;
  while (const icu::UnicodeString* id = ids->snext(status)) {
    std::string utf8;
    id->toUTF8String(utf8);
    out.push_back(std::move(utf8));
  }
  std::sort(out.begin(), out.end());
  return out;
}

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
