#pragma once

#include <filesystem>
#include <vector>

namespace platform::drawing {

// The fallback chain's font files, pinned: the faces of Debian's fonts-noto-core, fonts-noto-color-emoji,
// fonts-noto-cjk and fonts-dejavu-core, by path. Nothing else on the machine is a fallback face.
const std::vector<std::filesystem::path>& pinnedFallbackFiles();

}  // namespace platform::drawing
