#include "platform/codecs/image_header.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "tests/codecs/image_encoders.h"

namespace {

using namespace platform::codecs;
using namespace codec_fixtures;

// Serves `bytes` through the reader interface and counts how much of them the header reader pulled.
struct CountingSource {
  Bytes bytes;
  std::size_t pulled = 0;

  ByteReader reader() {
    return [this](std::span<std::byte> buffer) -> std::optional<std::size_t> {
      const std::size_t n = std::min(buffer.size(), bytes.size() - pulled);
      if (n > 0) std::memcpy(buffer.data(), bytes.data() + pulled, n);
      pulled += n;
      return n;
    };
  }
};

std::string describe(const std::optional<ImageHeader>& header) {
  if (!header) return "none";
  return std::to_string(static_cast<int>(header->format)) + " " + std::to_string(header->width) + "x" +
         std::to_string(header->height);
}

// A grey PNG of `width` × `height`, all black.
Bytes greyPng(int width, int height) {
  PngFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.colourType = PNG_COLOR_TYPE_GRAY;
  fixture.rows.assign(static_cast<std::size_t>(width * height), 0);
  return encodePng(fixture);
}

Bytes cut(Bytes bytes, std::size_t length) {
  bytes.resize(std::min(bytes.size(), length));
  return bytes;
}

TEST(ReadImageHeader, DimensionsFromEachFormatAndNoneForWhatCannotBeRead) {
  const Bytes png = greyPng(3, 2);
  const Bytes jpeg = encodeJpeg(5, 4, 1, std::vector<std::uint8_t>(20));
  // Three full application segments (192 KB) before the frame header, as large EXIF and ICC data make.
  Bytes bigSegments = jpeg;
  for (int i = 0; i < 3; ++i) bigSegments = withJpegSegment(bigSegments, 0xE2, Bytes(65000));
  GifFrame frame;
  frame.width = 7;
  frame.height = 6;
  frame.indices.assign(42, 0);
  const Bytes gif = encodeGif(7, 6, {0, 0, 0, 255, 255, 255}, {frame});
  const Bytes webp = encodeWebp(9, 8, std::vector<std::uint8_t>(9 * 8 * 4), true);
  Bytes badCrc = png;
  badCrc[29] ^= std::byte{1};  // the header chunk's checksum
  struct Case {
    const char* name;
    Bytes bytes;
    std::string expected;
  };
  const auto format = [](ImageFormat f, const char* size) {
    return std::to_string(static_cast<int>(f)) + " " + size;
  };
  const Case cases[] = {
      {"png", png, format(ImageFormat::png, "3x2")},
      {"jpeg", jpeg, format(ImageFormat::jpeg, "5x4")},
      {"jpeg behind 192 KB of segments", bigSegments, format(ImageFormat::jpeg, "5x4")},
      {"gif", gif, format(ImageFormat::gif, "7x6")},
      {"webp", webp, format(ImageFormat::webp, "9x8")},
      {"png signature alone", cut(png, 8), "none"},
      {"png cut inside its header", cut(png, 20), "none"},
      {"png header with a wrong checksum", badCrc, "none"},
      {"jpeg cut before its frame header", cut(jpeg, 4), "none"},
      {"gif signature alone", cut(gif, 6), "none"},
      {"webp cut inside its header", cut(webp, 16), "none"},
      {"no image", Bytes(64, std::byte{'x'}), "none"},
      {"empty", Bytes{}, "none"},
  };
  for (const auto& c : cases) {
    CountingSource source{c.bytes};
    EXPECT_EQ(describe(readImageHeader(source.reader())), c.expected) << c.name;
  }
}

TEST(ReadImageHeader, ReadsOnlyAsFarAsTheHeader) {
  for (Bytes image : {greyPng(1, 1), encodeJpeg(1, 1, 1, {0})}) {
    image.resize(image.size() + (8u << 20));  // 8 MB more, never to be read
    CountingSource source{image};
    ASSERT_TRUE(readImageHeader(source.reader()));
    EXPECT_LT(source.pulled, 16u * 1024);
  }
}

}  // namespace
