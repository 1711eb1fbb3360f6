#pragma once

// What a golden folder was drawn with: the build's version, every font file's hash and the tz database's
// release. Pictures that differ under a different fingerprint are explained by it before any pixel is.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/json.h"

namespace platform::host_drawing {

// The fingerprint of this build drawing with the bundle at `bundle`: a hash of each of its Fonts/ files, of
// the font files its Fonts/substitutions.json names ("fontFiles") and of the fallback chain's
// `fallbackFiles`.
Json currentFingerprint(const std::filesystem::path& bundle,
                        const std::vector<std::filesystem::path>& fallbackFiles);

// One line per part that differs from `recorded` to `current` ("font /usr/.../Inter-Regular.otf changed"),
// in a fixed order: version, tz release, fonts.
std::vector<std::string> fingerprintChanges(const Json& recorded, const Json& current);

}  // namespace platform::host_drawing
