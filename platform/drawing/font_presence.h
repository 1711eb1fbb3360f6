#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"

namespace platform::drawing {

class FontRegistry;

// Fails with the first thing a drawing with the bundle at `bundleRoot` would lack, in one phrase: the bundle
// folder, a face its Fonts/substitutions.json names (a substitute or the default face) that none of
// `registry`'s faces is, or a file of `fallbackFiles`. `registry` holds the faces of bundleRoot/Fonts.
// Passes when all is there.
Result<void, std::string> checkFontFiles(const std::filesystem::path& bundleRoot,
                                         const FontRegistry& registry,
                                         std::span<const std::string_view> fallbackFiles);

// Installs the check drawing runs first (font_presence.h of platform/ui): the main bundle with the calling
// thread's registry (the one it draws with) and the pinned fallback chain. Call once, at start, beside
// installPangoTextMeasurer.
void installFontFilesCheck();

}  // namespace platform::drawing
