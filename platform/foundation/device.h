#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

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

// The device's current time zone id: the override, else the zone TZ names, else the system's. A TZ that
// names no zone gives its own text, which `isKnownTimeZone` refuses; see `timeZoneSettingProblem`.
std::string currentTimeZoneId();
// Why TZ cannot be honoured ("TZ \"Mars/Olympus\" names no time zone ..."); none when it can or is unset.
std::optional<std::string> timeZoneSettingProblem();
// The device's locale id: the override, else the first of LC_ALL, LC_TIME and LANG that is set, without
// its encoding and modifier. "C" and "POSIX" in any encoding ("C.UTF-8") and no setting give
// "en_US_POSIX", the platform's fixed locale, rather than ICU's root locale.
std::string currentLocaleId();

// True when `id` names a locale whose language ICU has data for.
bool isKnownLocale(const std::string& id);

}  // namespace platform
