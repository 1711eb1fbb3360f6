#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::codecs {

// Caps that make a hostile image fail cleanly instead of exhausting memory or a thread's time. Beside them
// the decoders bound what the data may expand to: a PNG inflates only the bytes its rows need (the rest of a
// stream that goes on, a 2 MB file of one pixel that would inflate to 2 GB, is not read) and skips every
// text, profile and unknown chunk unread; a JPEG keeps one EXIF segment of its markers and at most 500
// scans; WebP and GIF decode no more than their first frame's pixels.
struct DecodeLimits {
  std::size_t maxBytes = 20u << 20;          // encoded input
  std::uint64_t maxPixels = 4096ull * 4096;  // width × height, checked from the header before allocating
  // The longest side a drawing surface takes: Cairo's image surfaces (pixman) stop at 32,767 pixels.
  std::uint32_t maxSide = 32767;
  // The thread's CPU time one decode may take, checked between blocks of rows and scans: the backstop
  // for any work the bounds above leave (1024×1024 pixels of noise decode in 10 to 35 ms).
  double maxCpuSeconds = 2;
};

// A decoded image: `pixels` in Cairo's ARGB32 layout (native-endian 32-bit words, premultiplied alpha),
// row after row with no padding (stride = width × 4 bytes).
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Decodes PNG, JPEG, WebP or GIF (first frame), recognised by content, not by name; a JPEG comes out turned
// upright as its EXIF orientation says. None for anything else, for corrupt data, and for input, dimensions
// or decoding time beyond `limits`. Never throws.
std::optional<DecodedImage> decodeImage(std::span<const std::byte> bytes, const DecodeLimits& limits = {});

}  // namespace platform::codecs
