/*
 * Takes a few bytes to identify the format, then gives that format's reader a stream that starts
 * again from the first byte. A ByteReader only moves forward, so PrefixedReader replays the bytes
 * already taken before it pulls more. The WebP reader gets the prefix alone.
 */
#include "platform/codecs/image_header.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/codecs/decoders.h"

namespace platform::codecs {
namespace {

// Serves the bytes already taken for sniffing the format, then the rest of the input.
class PrefixedReader {
 public:
  PrefixedReader(std::span<const std::byte> prefix, const ByteReader& rest) : prefix_(prefix), rest_(rest) {}

  std::optional<std::size_t> operator()(std::span<std::byte> buffer) {
    const std::size_t fromPrefix = std::min(buffer.size(), prefix_.size());
    if (fromPrefix > 0) std::memcpy(buffer.data(), prefix_.data(), fromPrefix);
    // What was served is dropped: an 8-byte read from a 32-byte prefix leaves 24 for the next
    // call.
    prefix_ = prefix_.subspan(fromPrefix);
    if (fromPrefix == buffer.size()) return fromPrefix;
    auto more = rest_(buffer.subspan(fromPrefix));
    if (!more) return std::nullopt;
    return fromPrefix + *more;
  }

 private:
  std::span<const std::byte> prefix_;
  // Neither the prefix's bytes nor this reader is owned, so both must outlive the object.
  const ByteReader& rest_;
};

}  // namespace

std::optional<ImageHeader> readImageHeader(const ByteReader& read) {
  // Enough for every signature, and for the whole of a WebP header.
  std::array<std::byte, 32> head{};
  const std::optional<std::size_t> filled = read(head);
  if (!filled) return std::nullopt;
  // Cut to the bytes filled, so the zeros behind a short input are not taken for data.
  const std::span<const std::byte> prefix(head.data(), *filled);
  const std::optional<ImageFormat> format = sniffImageFormat(prefix);
  if (!format) return std::nullopt;
  const ByteReader whole = PrefixedReader(prefix, read);
  try {
    std::optional<ImageHeader> header;
    switch (*format) {
      case ImageFormat::png:
        header = detail::readPngHeader(whole);
        break;
      case ImageFormat::jpeg:
        header = detail::readJpegHeader(whole);
        break;
      case ImageFormat::webp:
        header = detail::readWebpHeader(prefix);
        break;
      case ImageFormat::gif:
        header = detail::readGifHeader(whole);
        break;
    }
    if (!header || header->width == 0 || header->height == 0) return std::nullopt;
    return header;
  } catch (...) {
    return std::nullopt;  // only allocation can throw on the way
  }
}

}  // namespace platform::codecs
