#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace platform {

// The "device" the extension runs on: its clock, time zone and locale. The system's own by default;
// a host may fix any of them for the whole process (the command line's --now, --time-zone, --locale).
struct DeviceSettings {
  std::optional<Date> fixedNow;
  std::optional<std::string> timeZoneId;  // IANA id
  std::optional<std::string> localeId;    // BCP 47 or POSIX form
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
  ~ScopedDeviceSettings();
  ScopedDeviceSettings(const ScopedDeviceSettings&) = delete;
  ScopedDeviceSettings& operator=(const ScopedDeviceSettings&) = delete;

 private:
  const DeviceSettings* previous_;
};

// The device's current time zone id (the override, else TZ or the system's) and locale id (the override,
// else LC_ALL / LC_TIME / LANG, else "en_US_POSIX").
std::string currentTimeZoneId();
std::string currentLocaleId();

// True when ICU knows `id` as a time zone (canonical, alias or a fixed offset such as "GMT+05:30").
bool isKnownTimeZone(const std::string& id);
// Every canonical time-zone id ICU knows (one per distinct zone; aliases left out), sorted.
std::vector<std::string> knownTimeZoneIds();
// True when `id` names a locale whose language ICU has data for.
bool isKnownLocale(const std::string& id);

}  // namespace platform
