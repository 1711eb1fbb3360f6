#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::codecs {

// Caps that make a hostile image fail cleanly instead of exhausting memory.
struct DecodeLimits {
  std::size_t maxBytes = 20u << 20;          // encoded input
  std::uint64_t maxPixels = 4096ull * 4096;  // width × height, checked from the header before allocating
};

// A decoded image: `pixels` in Cairo's ARGB32 layout (native-endian 32-bit words, premultiplied alpha),
// row after row with no padding (stride = width × 4 bytes).
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Decodes PNG, JPEG, WebP or GIF (first frame), recognised by content, not by name; a JPEG comes out turned
// upright as its EXIF orientation says. None for anything else, for corrupt data, and for input or dimensions
// beyond `limits`. Never throws.
std::optional<DecodedImage> decodeImage(std::span<const std::byte> bytes, const DecodeLimits& limits = {});

}  // namespace platform::codecs
