#pragma once

// Inside platform/foundation only: the ICU time zones behind Calendar, DateFormatter and the ISO 8601 text.

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/date.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace platform {

// ICU's UDate, milliseconds since 1970, counts whole milliseconds here: both conversions are exact.
inline double toIcuDate(Date date) {
  return static_cast<double>(date.wholeMillisecondsSinceReferenceDate()) + Date::kUnixEpochOffset * 1000.0;
}
inline Date fromIcuDate(double millis) {
  return Date::millisecondsSinceReferenceDate(
      static_cast<std::int64_t>(millis - Date::kUnixEpochOffset * 1000.0));
}

// Where the rules of a zone id come from, in the order they are tried.
enum class TimeZoneSource {
  tzDatabase,  // the system's zone file of that name, or of ICU's canonical name for it
  icu,         // ICU's own copy of the rules (its custom "GMT+05:30" ids, or a zone the system lacks)
  posixRule,   // a POSIX TZ string such as "CET-1CEST,M3.5.0,M10.5.0/3"
  unknown,     // none of them: ICU's unknown zone, which stays at UTC
};

// A new ICU time zone for `id`, for a calendar or formatter to adopt.
std::unique_ptr<icu::TimeZone> makeIcuTimeZone(const std::string& id);
// Where `makeIcuTimeZone(id)` takes its rules from.
TimeZoneSource timeZoneSource(const std::string& id);
// The shared, immutable zone for `id`, for offset queries from any thread.
std::shared_ptr<const icu::TimeZone> sharedIcuTimeZone(const std::string& id);

}  // namespace platform
