#pragma once

#include <string>

#include "platform/foundation/json_fwd.h"

namespace platform::http_server {

// JSON text of values that hold client bytes (a path, a method, the server library's message cut
// anywhere): invalid UTF-8 becomes U+FFFD instead of an exception that would end the service.
std::string jsonText(const Json& value);

// One line on stderr, written whole: lines of concurrent requests never interleave.
void logLine(const Json& line);

// The time now, UTC, to the millisecond: 2024-04-02T08:00:00.123Z.
std::string utcNow();

}  // namespace platform::http_server
