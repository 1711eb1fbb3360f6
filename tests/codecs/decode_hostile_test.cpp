#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/codecs/decode_image.h"
#include "platform/codecs/image_header.h"
#include "tests/codecs/image_encoders.h"

namespace platform::codecs {
namespace {

using codec_fixtures::Bytes;

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (24 - 8 * i));
}
void putBigEndian16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::byte>(value >> 8), bytes[at + 1] = static_cast<std::byte>(value & 0xff);
}
void putLittleEndian16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::byte>(value & 0xff), bytes[at + 1] = static_cast<std::byte>(value >> 8);
}

std::vector<std::uint8_t> noiseRgba(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(random());
  return rgba;
}

std::vector<std::uint8_t> rgbOf(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
               rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
  return rgb;
}

// One noisy 64×64 image in each format: noise keeps the compressed data spread over the whole file.
struct Fixture {
  const char* format;
  Bytes bytes;
};
std::vector<Fixture> noisyFixtures() {
  const std::vector<std::uint8_t> rgba = noiseRgba(64, 64, 7);
  std::vector<std::uint8_t> palette(256 * 3), indices(64 * 64);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = rgba[i * 4];
  return {
      {"png", codec_fixtures::encodePng({64, 64, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}, rgba})},
      {"jpeg", codec_fixtures::encodeJpeg(64, 64, 3, rgbOf(rgba))},
      {"webp", codec_fixtures::encodeWebp(64, 64, rgba, true)},
      {"gif", codec_fixtures::encodeGif(64, 64, palette, {{0, 0, 64, 64, false, -1, indices}})},
  };
}

// Headers that claim an enormous picture over a few bytes of data: each must be refused from the header
// alone.
std::vector<Fixture> bombs() {
  std::vector<Fixture> out;
  const auto pngClaiming = [](std::uint32_t width, std::uint32_t height) {
    Bytes png = codec_fixtures::encodePng({1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {}, {0}});
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    // The IHDR checksum covers the chunk type and the 13 data bytes.
    putBigEndian32(png, 29,
                   static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
  };
  out.push_back({"png 30000x30000", pngClaiming(30000, 30000)});
  out.push_back({"png 65535x65535", pngClaiming(65535, 65535)});
  out.push_back({"png 2^31-1 wide", pngClaiming(0x7fffffff, 1)});

  Bytes jpeg = codec_fixtures::encodeJpeg(16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 128));
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == std::byte{0xff} &&
        jpeg[i + 1] == std::byte{0xc0}) {  // start of frame: length, precision, height, width
      putBigEndian16(jpeg, i + 5, 60000);
      putBigEndian16(jpeg, i + 7, 60000);
      break;
    }
  }
  out.push_back({"jpeg 60000x60000", jpeg});

  const std::vector<std::uint8_t> twoColours = {0, 0, 0, 255, 255, 255};
  Bytes gif = codec_fixtures::encodeGif(1, 1, twoColours, {{0, 0, 1, 1, false, -1, {1}}});
  Bytes gifFrame = gif;
  putLittleEndian16(gif, 6, 65535);  // logical screen
  putLittleEndian16(gif, 8, 65535);
  out.push_back({"gif screen 65535x65535", gif});
  const std::size_t descriptor = 13 + 2 * 3;  // header, screen descriptor, two-colour table
  EXPECT_EQ(gifFrame[descriptor], std::byte{0x2c});
  putLittleEndian16(gifFrame, descriptor + 5, 65535);  // frame width and height, on a 1×1 screen
  putLittleEndian16(gifFrame, descriptor + 7, 65535);
  out.push_back({"gif frame 65535x65535", gifFrame});

  // Opaque, so the encoder writes the simple format whose only size is the key frame's.
  Bytes webp = codec_fixtures::encodeWebp(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255), false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(webp.data() + 12), 4), "VP8 ");
  putLittleEndian16(webp, 26, 16383);  // the key frame's 14-bit width and height
  putLittleEndian16(webp, 28, 16383);
  out.push_back({"webp 16383x16383", webp});
  return out;
}

TEST(DecodeHostile, BombsAreRefusedFromTheHeader) {
  for (const Fixture& bomb : bombs()) {
    EXPECT_EQ(decodeImage(bomb.bytes), std::nullopt) << bomb.format;
  }
}

// Image data that goes on past the last row is what a decompression bomb is made of: 2 MB of deflate that
// inflate to 2 GB behind one pixel cost libpng's whole-file reader 5 s to read to its end. The data a decode
// inflates stops at what the rows need, and such a file is refused; the same rows without the rest decode.
TEST(DecodeHostile, PngImageDataPastTheLastRowIsRefused) {
  struct Case {
    int width, height;
    std::uint64_t extraZeros;
    bool decodes;
  };
  for (const Case& c : {Case{1, 1, 2'000'000'000, false}, Case{64, 64, 300'000'000, false},
                        Case{1, 1, 0, true}, Case{64, 64, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " + " +
                 std::to_string(c.extraZeros));
    const Bytes png = codec_fixtures::pngWithTrailingZeros(c.width, c.height, c.extraZeros);
    const std::optional<DecodedImage> image = decodeImage(png);
    ASSERT_EQ(image.has_value(), c.decodes);
    // The fixture's grey at (x, y) is 7x + 3y.
    const auto lastGrey = static_cast<std::uint32_t>((7 * (c.width - 1) + 3 * (c.height - 1)) % 256);
    if (image) {
      EXPECT_EQ(image->pixels.back(), 0xff000000u | 0x010101u * lastGrey);
    }
  }
}

// Text chunks never change the pixels, so they are skipped unread: 250 compressed ones of 8 MB of zeros each
// (2 GB to inflate) leave the picture and its header as they are.
TEST(DecodeHostile, PngTextChunksAreSkippedUnread) {
  const Bytes png = codec_fixtures::pngWithTextBombs(0x80, 250, 8'000'000);
  const std::optional<DecodedImage> image = decodeImage(png);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->pixels, std::vector<std::uint32_t>{0xff808080u});
  const ByteReader read = [&, at = std::size_t{0}](std::span<std::byte> buffer) mutable {
    const std::size_t count = std::min(buffer.size(), png.size() - at);
    std::copy_n(png.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
    at += count;
    return std::optional<std::size_t>(count);
  };
  const std::optional<ImageHeader> header = readImageHeader(read);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, 1u);
}

// Cairo's image surfaces stop at 32,767 pixels a side: a longer image, however few its pixels, is refused
// from its header (a cover then shows the logo) rather than failing the picture it is drawn into.
TEST(DecodeHostile, SidesBeyondTheDrawingSurfaceAreRefused) {
  const auto grey = [](int width, int height) {
    return codec_fixtures::encodePng(
        {width,
         height,
         PNG_COLOR_TYPE_GRAY,
         8,
         false,
         {},
         {},
         {},
         std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 9)});
  };
  EXPECT_EQ(decodeImage(grey(32768, 2)), std::nullopt);
  EXPECT_EQ(decodeImage(grey(2, 32768)), std::nullopt);
  const std::optional<DecodedImage> widest = decodeImage(grey(32767, 2));
  ASSERT_TRUE(widest.has_value());
  EXPECT_EQ(widest->width, 32767);
}

// The CPU budget stops every decoder between blocks of rows or scans; a spent budget decodes nothing.
TEST(DecodeHostile, ASpentCpuBudgetDecodesNothing) {
  for (const Fixture& f : noisyFixtures()) {
    SCOPED_TRACE(f.format);
    EXPECT_TRUE(decodeImage(f.bytes).has_value());
    EXPECT_EQ(decodeImage(f.bytes, {.maxCpuSeconds = -1}), std::nullopt);
  }
}

// Each scan of a progressive file is a pass over the whole coefficient buffer, so a small file of thousands
// of scans costs minutes; real encoders write about ten, and the decoder stops past 500.
TEST(DecodeHostile, ProgressiveJpegWithTooManyScansIsRefused) {
  EXPECT_TRUE(decodeImage(codec_fixtures::encodeManyScanJpeg(16, 16, 6)).has_value());  // 442 scans
  EXPECT_EQ(decodeImage(codec_fixtures::encodeManyScanJpeg(16, 16, 7)), std::nullopt);  // 505 scans
}

TEST(DecodeHostile, PixelAndByteCapsAreInclusive) {
  for (const Fixture& f : noisyFixtures()) {
    SCOPED_TRACE(f.format);
    EXPECT_TRUE(decodeImage(f.bytes, {.maxBytes = f.bytes.size(), .maxPixels = 64 * 64}).has_value());
    EXPECT_EQ(decodeImage(f.bytes, {.maxBytes = f.bytes.size(), .maxPixels = 64 * 64 - 1}), std::nullopt);
    EXPECT_EQ(decodeImage(f.bytes, {.maxBytes = f.bytes.size() - 1, .maxPixels = 64 * 64}), std::nullopt);
  }
}

TEST(DecodeHostile, TruncatedFilesGiveNoImage) {
  for (const Fixture& f : noisyFixtures()) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{12}, f.bytes.size() / 4, f.bytes.size() / 2, f.bytes.size() * 3 / 4}) {
      const std::span<const std::byte> cut(f.bytes.data(), length);
      EXPECT_EQ(decodeImage(cut), std::nullopt)
          << f.format << " cut to " << length << " of " << f.bytes.size();
    }
  }
}

TEST(DecodeHostile, GarbageAndUnknownFormatsGiveNoImage) {
  std::mt19937 random(42);
  const std::string signatures[] = {
      "\x89PNG\r\n\x1a\n", "\xff\xd8\xff", std::string("RIFF\x40\0\0\0WEBP", 12), "GIF89a", "BM", ""};
  for (const std::string& signature : signatures) {
    for (int trial = 0; trial < 200; ++trial) {
      Bytes bytes;
      for (const char c : signature) bytes.push_back(static_cast<std::byte>(c));
      const int length = static_cast<int>(random() % 200);
      for (int i = 0; i < length; ++i) bytes.push_back(static_cast<std::byte>(random()));
      EXPECT_EQ(decodeImage(bytes), std::nullopt)
          << "signature " << signature.size() << " bytes, trial " << trial;
    }
  }
}

// Damage inside a valid file may or may not still decode; either way the result is whole and nothing crashes
// (the asan preset runs this too).
TEST(DecodeHostile, DamagedFilesDecodeWholeOrNotAtAll) {
  std::mt19937 random(1);
  for (const Fixture& f : noisyFixtures()) {
    for (int trial = 0; trial < 300; ++trial) {
      Bytes bytes = f.bytes;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i)
        bytes[12 + random() % (bytes.size() - 12)] = static_cast<std::byte>(random());
      const std::optional<DecodedImage> image = decodeImage(bytes);
      if (image) {
        EXPECT_EQ(image->pixels.size(),
                  static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
            << f.format;
      }
    }
  }
}

}  // namespace
}  // namespace platform::codecs
