#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/result.h"

namespace platform::codecs {

// Premultiplied ARGB32 rows as an RGBA PNG, made by libpng at compression level 1 without a row filter (the
// same pixels as Cairo's writer in a fraction of the time), written as the rows come: a picture drawn in
// bands never needs all of its pixels at once. An opaque picture may be written as RGB: a quarter less to
// compress (a 510 x 510 widget 2.49 -> 1.89 ms, bench/ui_bench) and a smaller file, the same pixels read
// back.
class PngWriter {
 public:
  enum class Channels { rgba, rgb };
  // With Channels::rgb every row written must be opaque (allOpaque): alpha is dropped, not blended.
  PngWriter(int width, int height, Channels channels = Channels::rgba);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // The next `rows` rows, `width` pixels each with no padding.
  void writeRows(const std::uint32_t* pixels, int rows);
  // The file, once every row is written; none for an empty image or when libpng fails.
  std::optional<std::vector<std::byte>> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether every one of `count` premultiplied ARGB32 pixels is opaque.
bool allOpaque(const std::uint32_t* pixels, std::size_t count);

// The PNG of the whole image at once; none for an empty image. `decodeImage` reads it back.
std::optional<std::vector<std::byte>> encodePng(const DecodedImage& image);

// The smallest PNG of the image this writer makes, for files kept for a long time (snapshot goldens): an
// indexed palette (at 1, 2, 4 or 8 bits a pixel) when the picture has at most 256 colours, counting alpha,
// else RGB when it is opaque, else RGBA; compression level 9. Only the chunks the pixels need (IHDR, PLTE,
// tRNS, IDAT, IEND): no time, text or gamma, so the same pixels give the same bytes on every run.
// `decodeImage` reads back exactly `image`'s pixels. None for an empty image.
std::optional<std::vector<std::byte>> encodeCompactPng(const DecodedImage& image);

// The PNG of `encodePng` written to `path`; fails with why when there is none or the file cannot be written.
Result<void, std::string> writePng(const DecodedImage& image, const std::filesystem::path& path);

}  // namespace platform::codecs
