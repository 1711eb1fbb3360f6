#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/tzif.h"

namespace platform {

// The system's tz database: the zone files `zic` compiled into TZDIR (default /usr/share/zoneinfo), which
// the package manager keeps current. Every function reads TZDIR afresh, so a test may point it elsewhere.
std::string tzDatabaseDirectory();

// The zone file of `id` ("Europe/Berlin", "US/Eastern"), read whole and parsed. None when `id` is not a
// plain relative name inside the directory ("../x", "/x", "a//b"), when there is no such regular file, or
// when it is not a TZif file of at most 256 KB (the largest zone is about 4 KB).
std::optional<TzifZone> readTzDatabaseZone(const std::string& id);

// The database's release ("2025b"), from the first line of its tzdata.zi; empty when it does not say.
std::string tzDatabaseVersion();

// The zones the database defines (the Zone lines of tzdata.zi; links left out), sorted; empty without it.
std::vector<std::string> tzDatabaseZoneIds();

// The id a path to a zone file stands for: "/usr/share/zoneinfo/Europe/Berlin" and a symbolic link to it
// such as /etc/localtime give "Europe/Berlin". None for a path outside the database.
std::optional<std::string> tzDatabaseIdForPath(const std::string& path);

}  // namespace platform
