#pragma once

#include <cstdint>
#include <optional>

#include "platform/codecs/decode_image.h"

// Shared by the per-format decoders; not part of the public interface.
namespace platform::codecs::detail {

// A zeroed (transparent) image of the given size, or none when the size is empty or beyond `limits` (pixels
// or a side); the
// decoders call it with the dimensions read from the header, before any pixel memory exists.
std::optional<DecodedImage> makeCanvas(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits);

// The CPU time one decode has left (`DecodeLimits::maxCpuSeconds`), read from the thread's own clock, so
// other threads' work and time spent waiting do not count.
class DecodeBudget {
 public:
  explicit DecodeBudget(const DecodeLimits& limits);
  bool exhausted() const;

 private:
  double deadline_ = 0;
};

// The bytes of the pixel buffer, which the decoders fill with straight (unpremultiplied) R, G, B, A bytes in
// memory order before the dispatcher converts them in place.
std::uint8_t* rgbaBytes(DecodedImage& image);

// Turns straight RGBA bytes into premultiplied native-endian 0xAARRGGBB words, rounding like pixman does.
void premultiplyRgbaInPlace(DecodedImage& image);

}  // namespace platform::codecs::detail
