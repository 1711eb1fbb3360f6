#pragma once

// Decoded pixels of a drawing against its golden: how many differ beyond a channel threshold, where, and a
// picture that shows them.

#include <optional>
#include <string>

#include "platform/codecs/decode_image.h"

namespace platform::host_drawing {

struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive pixel coordinates
};

struct PixelComparison {
  bool sameSize = true;
  long differing = 0;
  long total = 0;
  std::optional<PixelBox> box;  // of the differing pixels
  // The golden faded towards white with every differing pixel in solid magenta; none when sizes differ.
  std::optional<codecs::DecodedImage> diff;
};

// Pixels differ when any of their premultiplied ARGB channels moves by more than `channel`.
PixelComparison comparePixels(const codecs::DecodedImage& golden, const codecs::DecodedImage& actual,
                              int channel);

// "1234 of 480000 pixels differ in x 10-80, y 20-60" or "the size is 300x150, the golden's 330x155".
std::string describeComparison(const PixelComparison& comparison, const codecs::DecodedImage& golden,
                               const codecs::DecodedImage& actual);

}  // namespace platform::host_drawing
