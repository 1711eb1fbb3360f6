#include "platform/host_drawing/golden_compare.h"

#include <algorithm>
#include <cstdlib>

namespace platform::host_drawing {
namespace {

int channelOf(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

bool differs(std::uint32_t a, std::uint32_t b, int threshold) {
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(channelOf(a, shift) - channelOf(b, shift)) > threshold) return true;
  }
  return false;
}

// A quarter of the golden's colour over white: the picture stays recognisable and the magenta stands out.
std::uint32_t faded(std::uint32_t pixel) {
  const int alpha = channelOf(pixel, 24);
  std::uint32_t out = 0xff000000u;
  for (int shift : {0, 8, 16}) {
    const int over = channelOf(pixel, shift) + (255 - alpha);  // premultiplied over white
    out |= static_cast<std::uint32_t>(191 + over / 4) << shift;
  }
  return out;
}

constexpr std::uint32_t kMagenta = 0xffff00ffu;

}  // namespace

PixelComparison comparePixels(const codecs::DecodedImage& golden, const codecs::DecodedImage& actual,
                              int channel) {
  PixelComparison result;
  result.total = static_cast<long>(golden.width) * golden.height;
  if (golden.width != actual.width || golden.height != actual.height) {
    result.sameSize = false;
    result.differing = std::max(result.total, static_cast<long>(actual.width) * actual.height);
    return result;
  }
  codecs::DecodedImage diff{golden.width, golden.height, std::vector<std::uint32_t>(golden.pixels.size())};
  for (int y = 0; y < golden.height; ++y) {
    for (int x = 0; x < golden.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * golden.width + x;
      if (!differs(golden.pixels[at], actual.pixels[at], channel)) {
        diff.pixels[at] = faded(golden.pixels[at]);
        continue;
      }
      diff.pixels[at] = kMagenta;
      ++result.differing;
      if (!result.box) {
        result.box = PixelBox{x, y, x, y};
      } else {
        result.box->left = std::min(result.box->left, x);
        result.box->right = std::max(result.box->right, x);
        result.box->top = std::min(result.box->top, y);
        result.box->bottom = std::max(result.box->bottom, y);
      }
    }
  }
  result.diff = std::move(diff);
  return result;
}

std::string describeComparison(const PixelComparison& comparison, const codecs::DecodedImage& golden,
                               const codecs::DecodedImage& actual) {
  if (!comparison.sameSize) {
    return "the size is " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           ", the golden's " + std::to_string(golden.width) + "x" + std::to_string(golden.height);
  }
  std::string line =
      std::to_string(comparison.differing) + " of " + std::to_string(comparison.total) + " pixels differ";
  if (const auto& box = comparison.box) {
    line += " in x " + std::to_string(box->left) + "-" + std::to_string(box->right) + ", y " +
            std::to_string(box->top) + "-" + std::to_string(box->bottom);
  }
  return line;
}

}  // namespace platform::host_drawing
