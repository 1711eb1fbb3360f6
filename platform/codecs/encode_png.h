#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/codecs/decode_image.h"

namespace platform::codecs {

// Premultiplied ARGB32 pixels as an RGBA PNG, made by libpng at compression level 1 with the SUB filter (the
// same pixels as Cairo's writer in a third of the time); none for an empty image. `decodeImage` reads it
// back.
std::optional<std::vector<std::byte>> encodePng(const DecodedImage& image);

// The PNG of `encodePng` written to `path`; false when there is none or the file cannot be written.
bool writePng(const DecodedImage& image, const std::filesystem::path& path);

}  // namespace platform::codecs
