#pragma once

#include <filesystem>

#include "platform/codecs/decode_image.h"

namespace platform::codecs {

// Writes premultiplied ARGB32 pixels as an RGBA PNG with libpng at compression level 1 and the SUB filter
// (the same pixels as Cairo's writer in a third of the time); false when the file cannot be written.
// `decodeImage` reads such a file back.
bool writePng(const DecodedImage& image, const std::filesystem::path& path);

}  // namespace platform::codecs
