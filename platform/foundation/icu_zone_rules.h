#pragma once

// Inside platform/foundation only: compiled zone files and POSIX TZ strings as ICU time zones.

#include <unicode/uversion.h>

#include <memory>
#include <string>

U_NAMESPACE_BEGIN
class RuleBasedTimeZone;
U_NAMESPACE_END

namespace platform {

struct PosixTimeZone;
struct TzifZone;

// ICU's form of a compiled zone: the transitions as they stand, then the footer's rule as ICU's annual rules.
// Null when ICU cannot hold the rule (a POSIX "n" day after February 28 moves in leap years).
std::unique_ptr<icu::RuleBasedTimeZone> icuTimeZoneFromTzif(const std::string& id, const TzifZone& zone);
// ICU's form of a POSIX TZ string, its rule holding in every year.
std::unique_ptr<icu::RuleBasedTimeZone> icuTimeZoneFromPosix(const std::string& id,
                                                             const PosixTimeZone& zone);

}  // namespace platform
