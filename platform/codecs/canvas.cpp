#include "platform/codecs/canvas.h"

#include <time.h>

#include <climits>
#include <cstring>

namespace platform::codecs::detail {
namespace {

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// a × c / 255 rounded to nearest, exactly as Cairo's pixman premultiplies.
std::uint32_t multiplyAlpha(std::uint32_t alpha, std::uint32_t colour) {
  const std::uint32_t t = alpha * colour + 0x80;
  return (t + (t >> 8)) >> 8;
}

}  // namespace

std::optional<DecodedImage> makeCanvas(std::uint64_t width, std::uint64_t height,
                                       const DecodeLimits& limits) {
  if (width == 0 || height == 0 || width > limits.maxSide || height > limits.maxSide) return std::nullopt;
  if (width > INT_MAX || height > INT_MAX) return std::nullopt;
  // Both factors are below 2^31, so the product cannot overflow 64 bits.
  if (width * height > limits.maxPixels) return std::nullopt;
  DecodedImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.assign(static_cast<std::size_t>(width * height), 0u);
  return image;
}

DecodeBudget::DecodeBudget(const DecodeLimits& limits)
    : deadline_(threadCpuSeconds() + limits.maxCpuSeconds) {}

bool DecodeBudget::exhausted() const { return threadCpuSeconds() > deadline_; }

std::uint8_t* rgbaBytes(DecodedImage& image) { return reinterpret_cast<std::uint8_t*>(image.pixels.data()); }

void premultiplyRgbaInPlace(DecodedImage& image) {
  for (std::uint32_t& word : image.pixels) {
    unsigned char rgba[4];
    std::memcpy(rgba, &word, 4);
    const std::uint32_t a = rgba[3];
    word = a << 24 | multiplyAlpha(a, rgba[0]) << 16 | multiplyAlpha(a, rgba[1]) << 8 |
           multiplyAlpha(a, rgba[2]);
  }
}

}  // namespace platform::codecs::detail
