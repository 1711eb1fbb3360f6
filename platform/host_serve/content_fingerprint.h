#pragma once

// What, besides a request's own inputs, decides the bytes the render service draws: the program (its GNU
// build id), the bundle's files (fonts, assets, strings), the system's fallback fonts and the tz database's
// release. Taken once at start-up: a new build, a font package update or a tz release gives new entity
// tags, so a cache in front never serves an answer the service would no longer draw.

#include <string>

namespace platform::host_serve {

// Hex SHA-256 of the above, and `extra` (the service's default device settings).
std::string contentFingerprint(const std::string& extra);

}  // namespace platform::host_serve
