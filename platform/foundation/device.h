#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/result.h"
#include "platform/foundation/time_zone.h"

namespace platform {

// The "device" the extension runs on: its clock, time zone and locale. The system's own by default;
// a host may fix any of them for the whole process (the command line's --now, --time-zone, --locale).
struct DeviceSettings {
  std::optional<Date> fixedNow;
  std::optional<std::string> timeZoneId;  // IANA id
  std::optional<std::string> localeId;    // BCP 47 or POSIX form: region, calendar and keywords
  std::vector<std::string> languages;     // preferred languages in order; empty: the locale's language
};

// Replaces the process-wide device settings. Call before any other work; not for concurrent use.
void setDeviceSettings(DeviceSettings settings);
// The settings in force on the calling thread: its scoped ones (below), else the process-wide ones.
const DeviceSettings& deviceSettings();

// Fixes the device for the calling thread while the value lives, over the process-wide settings: a server
// answers each request with that request's clock, zone and locale while other threads answer theirs.
// Scopes nest; the settings must outlive the scope.
class ScopedDeviceSettings {
 public:
  explicit ScopedDeviceSettings(const DeviceSettings& settings);
  // The settings are kept by address until the scope ends, so a temporary would dangle.
  explicit ScopedDeviceSettings(const DeviceSettings&& settings) = delete;
  ~ScopedDeviceSettings();
  ScopedDeviceSettings(const ScopedDeviceSettings&) = delete;
  ScopedDeviceSettings& operator=(const ScopedDeviceSettings&) = delete;

 private:
  const DeviceSettings* previous_;
};

// The device's current time zone id: the override, else the zone TZ names, else the system's. A TZ that
// names no zone gives its own text, which `isKnownTimeZone` refuses; see `checkTimeZoneSetting`.
std::string currentTimeZoneId();
// Passes when TZ can be honoured or is unset; fails with why not ("TZ \"Mars/Olympus\" names no time zone
// ...").
Result<void, std::string> checkTimeZoneSetting();
// The device's locale id: the override, else the first of LC_ALL, LC_TIME and LANG that is set, without
// its encoding and modifier. "C" and "POSIX" in any encoding ("C.UTF-8") and no setting give
// "en_US_POSIX", the platform's fixed locale, rather than ICU's root locale.
std::string currentDeviceLocaleId();
// The locale the app's code runs with: the device's locale under the running localization's language
// (localization.h); the device's own while the language is the same.
std::string currentLocaleId();

// True when `id` names a locale whose language ICU has data for.
bool isKnownLocale(const std::string& id);

}  // namespace platform
