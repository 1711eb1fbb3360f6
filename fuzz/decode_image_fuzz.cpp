// Feeds arbitrary bytes to the image decoders: any crash, leak, sanitizer report or malformed result is a
// bug.
#include <cstdlib>

#include "platform/codecs/decode_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A smaller pixel cap than the default keeps each run fast without hiding any code path.
  const platform::codecs::DecodeLimits limits{.maxBytes = 1u << 20, .maxPixels = 1u << 20};
  const auto image = platform::codecs::decodeImage({reinterpret_cast<const std::byte*>(data), size}, limits);
  if (image && (image->width <= 0 || image->height <= 0 ||
                image->pixels.size() !=
                    static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))) {
    std::abort();
  }
  return 0;
}
