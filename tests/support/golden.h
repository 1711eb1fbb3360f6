#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/codecs/decode_image.h"

namespace testing_support {

// A PNG file decoded into premultiplied ARGB32, as the renderer draws; none when unreadable.
std::optional<platform::codecs::DecodedImage> readPng(const std::filesystem::path& path);

// tests/golden/<folder>/<name>.png in the source tree.
std::filesystem::path goldenPath(const std::string& folder, const std::string& name);

// Compares decoded pixels, not bytes: at most 1 % of pixels may differ by more than 16 in any channel
// (antialiasing and font rasteriser versions move edges slightly). A mismatch leaves the actual picture as
// <name>.actual.png in the temporary folder. UPDATE_GOLDEN=1 rewrites the golden instead.
void expectMatchesGolden(const platform::codecs::DecodedImage& pixels, const std::string& folder,
                         const std::string& name);

}  // namespace testing_support
