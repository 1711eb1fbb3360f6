// The compact writer: the colour type each picture gets, the chunks it writes, and pixels read back exactly.
#include "platform/codecs/encode_png.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/codecs/decode_image.h"

namespace {

using platform::codecs::DecodedImage;

// A straight colour premultiplied as Cairo stores it (pixman's rounding).
std::uint32_t premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  auto times = [&](std::uint32_t c) {
    const std::uint32_t t = c * a + 0x80;
    return ((t >> 8) + t) >> 8;
  };
  return a << 24 | times(r) << 16 | times(g) << 8 | times(b);
}

DecodedImage picture(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
  DecodedImage image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(pixel(x, y));
  return image;
}

// The chunk types of a PNG file, in order.
std::vector<std::string> chunks(const std::vector<std::byte>& png) {
  std::vector<std::string> types;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length = length << 8 | std::to_integer<std::uint32_t>(png[at + k]);
    std::string type;
    for (int k = 4; k < 8; ++k) type += static_cast<char>(png[at + k]);
    if (types.empty() || types.back() != type) types.push_back(type);
    at += 12 + length;
  }
  return types;
}

TEST(EncodeCompactPng, PaletteWhereThePictureAllowsAndExactPixelsBack) {
  struct Case {
    const char* name;
    DecodedImage image;
    int colourType;  // IHDR's
    int bitDepth;
    std::vector<std::string> chunks;
  };
  const std::vector<std::string> plain = {"IHDR", "IDAT", "IEND"};
  const std::vector<std::string> indexed = {"IHDR", "PLTE", "IDAT", "IEND"};
  const std::vector<std::string> indexedAlpha = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
  const std::vector<Case> cases = {
      // 13 pixels a row: the packed rows end part way through a byte.
      {"two colours", picture(13, 5, [](int x, int y) { return (x + y) % 2 ? 0xff000000u : 0xffffffffu; }), 3,
       1, indexed},
      {"transparent corners",
       picture(13, 5,
               [](int x, int y) {
                 return x == 0 && y == 0 ? 0u : x == 1 ? premultiplied(200, 40, 10, 128) : 0xff3366ffu;
               }),
       3, 2, indexedAlpha},
      {"16 greys",
       picture(16, 4, [](int x, int) { return 0xff000000u | 0x111111u * static_cast<std::uint32_t>(x); }), 3,
       4, indexed},
      {"256 colours",
       picture(16, 16, [](int x, int y) { return 0xff000000u | static_cast<std::uint32_t>(y * 16 + x); }), 3,
       8, indexed},
      {"257 opaque colours",
       picture(257, 2, [](int x, int) { return 0xff000000u | static_cast<std::uint32_t>(x) * 0x010203u; }), 2,
       8, plain},
      {"257 colours, some translucent",
       picture(257, 2,
               [](int x, int y) {
                 return premultiplied(static_cast<std::uint32_t>(x) % 256, 7, 9, y ? 255 : 1 + x % 255);
               }),
       6, 8, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto png = platform::codecs::encodeCompactPng(c.image);
    ASSERT_TRUE(png);
    EXPECT_EQ(std::to_integer<int>((*png)[24]), c.bitDepth);
    EXPECT_EQ(std::to_integer<int>((*png)[25]), c.colourType);
    EXPECT_EQ(chunks(*png), c.chunks);
    auto back = platform::codecs::decodeImage(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, c.image.pixels);
    EXPECT_EQ(platform::codecs::encodeCompactPng(c.image), png);  // the same bytes for the same pixels
  }
  EXPECT_FALSE(platform::codecs::encodeCompactPng(DecodedImage{}));
}

// The streaming writer an opaque picture goes through (RGB, four pixels of a row at a time and the rest one
// by one): every width from one pixel to two blocks and a tail reads back as drawn.
TEST(PngWriter, OpaqueRowsOfEveryWidthReadBackExactly) {
  for (int width = 1; width <= 11; ++width) {
    SCOPED_TRACE(width);
    const DecodedImage image = picture(width, 3, [](int x, int y) {
      return 0xff000000u | static_cast<std::uint32_t>(x * 37 + 1) << 16 |
             static_cast<std::uint32_t>(y * 91 + 2) << 8 | static_cast<std::uint32_t>(x * y + 250) % 256;
    });
    platform::codecs::PngWriter writer(width, 3, platform::codecs::PngWriter::Channels::rgb);
    writer.writeRows(image.pixels.data(), 3);
    auto png = writer.finish();
    ASSERT_TRUE(png);
    EXPECT_EQ(std::to_integer<int>((*png)[25]), 2);  // RGB
    auto back = platform::codecs::decodeImage(*png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);
  }
}

}  // namespace
