#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/codecs/image_format.h"

namespace platform::codecs {

// The dimensions an image's header gives, read without decoding a pixel.
struct ImageHeader {
  ImageFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Pulls the next bytes of an encoded image into `buffer`: how many it filled (fewer only at the end of the
// input), or none on a read error.
using ByteReader = std::function<std::optional<std::size_t>(std::span<std::byte> buffer)>;

// Reads an image's header from `read` with the format's own library, as far as the header goes and no
// further, so a file of any size costs a few kilobytes: the format (by its signature) and the dimensions.
// None for a file of no known format and for a header that is cut short, malformed or names an empty image.
// Never throws.
std::optional<ImageHeader> readImageHeader(const ByteReader& read);

}  // namespace platform::codecs
