#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace platform::drawing {

// The fallback chain's font files, pinned: the faces of Debian's fonts-noto-core, fonts-noto-color-emoji,
// fonts-noto-cjk and fonts-dejavu-core, by path. Nothing else on the machine is a fallback face.
const std::vector<std::filesystem::path>& pinnedFallbackFiles();
// The same files' names, as the program holds them: nothing is made to hand them out (the check that they
// are there runs before every drawing, and 279 paths cost more to make than to look up).
std::span<const std::string_view> pinnedFallbackFileNames();

}  // namespace platform::drawing
