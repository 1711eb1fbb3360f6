#include "platform/codecs/decode_image.h"

#include "platform/codecs/canvas.h"
#include "platform/codecs/decoders.h"
#include "platform/codecs/image_format.h"

namespace platform::codecs {

std::optional<DecodedImage> decodeImage(std::span<const std::byte> bytes, const DecodeLimits& limits) {
  if (bytes.size() > limits.maxBytes) return std::nullopt;
  const std::optional<ImageFormat> format = sniffImageFormat(bytes);
  if (!format) return std::nullopt;
  try {
    std::optional<DecodedImage> image;
    switch (*format) {
      case ImageFormat::png:
        image = detail::decodePng(bytes, limits);
        break;
      case ImageFormat::jpeg:
        image = detail::decodeJpeg(bytes, limits);
        break;
      case ImageFormat::webp:
        image = detail::decodeWebp(bytes, limits);
        break;
      case ImageFormat::gif:
        image = detail::decodeGif(bytes, limits);
        break;
    }
    if (image) detail::premultiplyRgbaInPlace(*image);
    return image;
  } catch (...) {
    // Only allocation can throw here (an image within the pixel cap that still does not fit in memory): no
    // image.
    return std::nullopt;
  }
}

}  // namespace platform::codecs
