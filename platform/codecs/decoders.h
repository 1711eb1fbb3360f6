#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "platform/codecs/decode_image.h"
#include "platform/codecs/image_header.h"

// One decoder per format, each in its own file and the only place that format's library header is included.
// Each returns straight RGBA bytes in the pixel buffer (see canvas.h), or none on any failure.
namespace platform::codecs::detail {

std::optional<DecodedImage> decodePng(std::span<const std::byte> bytes, const DecodeLimits& limits);
std::optional<DecodedImage> decodeJpeg(std::span<const std::byte> bytes, const DecodeLimits& limits);
std::optional<DecodedImage> decodeWebp(std::span<const std::byte> bytes, const DecodeLimits& limits);
std::optional<DecodedImage> decodeGif(std::span<const std::byte> bytes, const DecodeLimits& limits);

// Header readers behind readImageHeader, one beside each decoder; each reads only as far as its header goes.
std::optional<ImageHeader> readPngHeader(const ByteReader& read);
std::optional<ImageHeader> readJpegHeader(const ByteReader& read);
std::optional<ImageHeader> readWebpHeader(std::span<const std::byte> head);
std::optional<ImageHeader> readGifHeader(const ByteReader& read);

}  // namespace platform::codecs::detail
