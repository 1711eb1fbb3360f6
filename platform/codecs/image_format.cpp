/*
 * Tells an image's format by comparing its first bytes with fixed signatures; input too short for
 * a signature does not match it, so empty input gives none.
 */
#include "platform/codecs/image_format.h"

#include <algorithm>
#include <string_view>

namespace platform::codecs {
namespace {

bool startsWith(std::span<const std::byte> bytes, std::size_t offset, std::string_view signature) {
  if (bytes.size() < offset + signature.size()) return false;
  return std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char expected, std::byte actual) {
                      // Plain char may be signed, and 0x89 or 0xff would then be negative and
                      // never equal the byte.
                      return static_cast<unsigned char>(expected) == std::to_integer<unsigned char>(actual);
                    });
}

}  // namespace

std::optional<ImageFormat> sniffImageFormat(std::span<const std::byte> bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::png;
  if (startsWith(bytes, 0, "\xff\xd8\xff"sv)) return ImageFormat::jpeg;
  if (startsWith(bytes, 0, "GIF87a"sv) || startsWith(bytes, 0, "GIF89a"sv)) return ImageFormat::gif;
  // Other formats also open with RIFF, so the name at byte 8 decides.
  if (startsWith(bytes, 0, "RIFF"sv) && startsWith(bytes, 8, "WEBP"sv)) return ImageFormat::webp;
  return std::nullopt;
}

}  // namespace platform::codecs
