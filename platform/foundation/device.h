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
const DeviceSettings& deviceSettings();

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
