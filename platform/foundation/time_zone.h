#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"

namespace platform {

// Time-zone rules come from the system's tz database (TZDIR, default /usr/share/zoneinfo), which the
// package manager keeps current: the zone file of an id is read the first time the id is used. ICU's own
// copy of the rules, frozen when ICU was built, serves only ids the database does not have.

// True when `id` names a zone: a file of the tz database (links such as "US/Eastern" included), an id ICU
// knows (including its fixed offsets such as "GMT+05:30"), or a POSIX TZ string with its rules.
bool isKnownTimeZone(const std::string& id);

// Every zone the tz database defines, links left out, sorted; ICU's canonical ids when there is no database.
std::vector<std::string> knownTimeZoneIds();

// Seconds east of UTC in effect in zone `id` at `date` (0 in a zone nobody knows).
int timeZoneOffsetSeconds(const std::string& id, Date date);
// An offset as ISO 8601 writes it: "+05:30", "-05:00", "+00:00", with seconds when it has them ("-00:44:30").
std::string utcOffsetText(int seconds);

// The zone id the value of TZ stands for, read as the C library reads it: an optional leading ":", then a
// file of the tz database by name or by path (symbolic links such as /etc/localtime followed), else a POSIX
// rule string. A POSIX string without daylight time becomes the equivalent fixed offset ("GMT-05:00" for
// "EST5"), which keeps POSIX's sign convention apart from ICU's "GMT+5". None for text that is none of
// these: TZ is then refused, never read as UTC.
std::optional<std::string> timeZoneIdFromTZ(std::string_view value);

// The system's own zone when TZ is not set: where /etc/localtime leads inside the database, else ICU's guess.
std::string hostTimeZoneId();

// One line saying where the rules come from, for --version: "tz database 2025b (/usr/share/zoneinfo);
// ICU 72.1 (tz 2022e) only for ids the database lacks", or ICU alone when there is no database.
std::string timeZoneRulesDescription();

}  // namespace platform
