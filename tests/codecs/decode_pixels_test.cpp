/*
 * Checks the decoder's output pixel by pixel for PNG, JPEG, WebP and GIF, and the format sniffing
 * on signatures. Each decoding test encodes a small picture from known samples, runs it through
 * decodedPixels, which also checks the size, and compares the result with words packed by argb.
 * Exact formats must match bit for bit, while lossy ones go through pixelsNear. Expected colours
 * are premultiplied, so a fully transparent pixel is plain 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>

#include "platform/codecs/decode_image.h"
#include "platform/codecs/image_format.h"
#include "tests/codecs/image_encoders.h"

namespace platform::codecs {
namespace {

using codec_fixtures::Bytes;

// Packs without masking, so each argument must be within 0 to 255 or it spills into the channel
// above. The colours must already be multiplied by alpha: half-transparent red is argb(128, 128,
// 0, 0), or 0x80800000.
constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

std::vector<std::uint32_t> decodedPixels(const Bytes& bytes, int width, int height) {
  const std::optional<DecodedImage> image = decodeImage(bytes);
  // The failure is recorded without ending the test, and the empty result then differs from any
  // non-empty expectation, so a table of cases runs on to its end.
  if (!image) {
    ADD_FAILURE() << "no image";
    return {};
  }
  EXPECT_EQ(image->width, width);
  EXPECT_EQ(image->height, height);
  return image->pixels;
}

// Channel by channel within `tolerance`, for the lossy formats.
::testing::AssertionResult pixelsNear(const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected, int tolerance) {
  // Must come first, since the loop indexes both vectors by the size of one. It also turns away
  // the empty result of a failed decode.
  if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Shifts 0, 8, 16 and 24 visit blue, green, red and alpha, so alpha is held to the tolerance
    // too.
    for (int shift = 0; shift < 32; shift += 8) {
      // Signed values, so that the difference may go below zero before its absolute value is
      // taken.
      const int a = static_cast<int>(actual[i] >> shift & 0xff),
                e = static_cast<int>(expected[i] >> shift & 0xff);
      if (std::abs(a - e) > tolerance) {
        return ::testing::AssertionFailure()
               << "pixel " << i << ": " << std::hex << actual[i] << " vs " << expected[i];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ImageFormat, RecognisesSignaturesNotNames) {
  const auto sniff = [](std::string text) {
    Bytes bytes;
    for (const char c : text) bytes.push_back(static_cast<std::byte>(c));
    return sniffImageFormat(bytes);
  };
  EXPECT_EQ(sniff("\x89PNG\r\n\x1a\nrest"), ImageFormat::png);
  EXPECT_EQ(sniff("\xff\xd8\xff\xe0"), ImageFormat::jpeg);
  EXPECT_EQ(sniff("GIF87a"), ImageFormat::gif);
  EXPECT_EQ(sniff("GIF89a.."), ImageFormat::gif);
  // The length is given because a string made from the bare literal would end at the first zero
  // byte, after "RIFF".
  EXPECT_EQ(sniff(std::string("RIFF\0\0\0\0WEBPVP8 ", 16)), ImageFormat::webp);
  // The same RIFF container with another form type in bytes 8 to 11: the first four bytes alone do
  // not make a WebP.
  EXPECT_EQ(sniff(std::string("RIFF\0\0\0\0WAVEfmt ", 16)), std::nullopt);
  EXPECT_EQ(sniff("\x89PNG\r\n"), std::nullopt);  // cut inside the signature
  EXPECT_EQ(sniff("GIF88a"), std::nullopt);
  EXPECT_EQ(sniff("BM"), std::nullopt);
  EXPECT_EQ(sniff(""), std::nullopt);
}

TEST(DecodePng, EveryColourTypeComesOutPremultiplied) {
  struct Case {
    const char* name;
    codec_fixtures::PngFixture fixture;
    std::vector<std::uint32_t> expected;
  };
  // Eight-bit colours become colour × alpha / 255, rounded to nearest: at alpha 100, 200 gives
  // 78.4 → 78 and 101 gives 39.6 → 40, where truncation would give 39. Packed samples are read
  // from the high bits down, so 0b00011001 is the indices 0, 1, 2, 1; the alpha table covers
  // entries 0 and 1, and entry 2 stays opaque. Four-bit grey scales by 17, so in 0x5a the level 5
  // is the transparent one and 10 becomes 170. Sixteen-bit 0x8080 comes down to 128.
  const Case cases[] = {
      {"rgba8",
       {3, 1, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}, {255, 0, 0, 128, 0, 255, 0, 255, 10, 20, 30, 0}},
       {argb(128, 128, 0, 0), argb(255, 0, 255, 0), 0}},
      {"rgba8 rounding",
       {1, 1, PNG_COLOR_TYPE_RGBA, 8, false, {}, {}, {}, {200, 101, 3, 100}},
       {argb(100, 78, 40, 1)}},
      {"rgb8 with a transparent colour",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {0, 0, 255}, {0, 0, 255, 255, 255, 255}},
       {0, argb(255, 255, 255, 255)}},
      {"palette 2-bit with alpha",
       {4,
        1,
        PNG_COLOR_TYPE_PALETTE,
        2,
        false,
        {255, 0, 0, 0, 255, 0, 0, 0, 255},
        {0, 128},
        {},
        {0b00011001}},
       {0, argb(128, 0, 128, 0), argb(255, 0, 0, 255), argb(128, 0, 128, 0)}},
      {"grey 1-bit",
       {8, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {}, {0b10110000}},
       {argb(255, 255, 255, 255), argb(255, 0, 0, 0), argb(255, 255, 255, 255), argb(255, 255, 255, 255),
        argb(255, 0, 0, 0), argb(255, 0, 0, 0), argb(255, 0, 0, 0), argb(255, 0, 0, 0)}},
      {"grey 4-bit with a transparent level",
       {2, 1, PNG_COLOR_TYPE_GRAY, 4, false, {}, {}, {5}, {0x5a}},
       {0, argb(255, 170, 170, 170)}},
      {"grey+alpha 8-bit",
       {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, {}, {200, 100}},
       {argb(100, 78, 78, 78)}},
      {"rgb 16-bit",
       {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {}, {}, {}, {0xff, 0xff, 0x80, 0x80, 0x00, 0x00}},
       {argb(255, 255, 128, 0)}},
      {"rgba 16-bit",
       {1, 1, PNG_COLOR_TYPE_RGBA, 16, false, {}, {}, {}, {0xff, 0xff, 0, 0, 0, 0, 0x80, 0x80}},
       {argb(128, 128, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodedPixels(codec_fixtures::encodePng(c.fixture), c.fixture.width, c.fixture.height),
              c.expected);
  }
}

// A pattern where every pixel differs, so a row or pass put in the wrong place shows.
std::vector<std::uint8_t> patternRgba(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red tells the column and green the row, without wrapping up to 13 of either (12 × 20 =
      // 240). Alpha is 255, so premultiplying leaves the colours as they are.
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 20),
                               static_cast<std::uint8_t>((x * 7 + y * 13) & 0xff), 255});
    }
  }
  return rgba;
}

std::vector<std::uint32_t> opaqueArgb(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint32_t> words;
  // The fourth byte is skipped and 255 written in its place, so this fits opaque input only; the
  // length must be a multiple of four.
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    words.push_back(argb(255, rgba[i], rgba[i + 1], rgba[i + 2]));
  return words;
}

TEST(DecodePng, InterlacedMatchesTheSamePixelsStoredPlainly) {
  // Neither side is a multiple of 8, so the interlace passes end in partial blocks: the first pass
  // has columns 0 and 8, the second only column 4. The expectation comes from the source samples,
  // not from a second decode.
  const std::vector<std::uint8_t> rgba = patternRgba(11, 9);
  EXPECT_EQ(decodedPixels(codec_fixtures::encodePng({11, 9, PNG_COLOR_TYPE_RGBA, 8, true, {}, {}, {}, rgba}),
                          11, 9),
            opaqueArgb(rgba));
}

TEST(DecodeJpeg, ColourGreyAndAdobeCmykComeOutAsOpaqueRgb) {
  // Repeats one pixel's sample over the 16 × 16 picture. A flat colour has no detail for JPEG to
  // lose, which is why a tolerance of 3 is enough below.
  const auto solid = [](std::vector<std::uint8_t> sample) {
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 16 * 16; ++i) samples.insert(samples.end(), sample.begin(), sample.end());
    return samples;
  };
  struct Case {
    const char* name;
    int components;
    std::vector<std::uint8_t> sample;
    bool progressive;
    std::uint32_t expected;
  };
  // With inverted inks each colour is ink × black / 255, so three inks at 255 with black at 128
  // give 128 in every channel.
  const Case cases[] = {
      {"rgb", 3, {200, 40, 40}, false, argb(255, 200, 40, 40)},
      {"rgb progressive", 3, {30, 90, 220}, true, argb(255, 30, 90, 220)},
      {"grey", 1, {90}, false, argb(255, 90, 90, 90)},
      // Adobe's inverted convention: 255 means no ink, so this is full magenta ink on white paper.
      {"cmyk", 4, {255, 0, 255, 255}, false, argb(255, 255, 0, 255)},
      {"cmyk with black", 4, {255, 255, 255, 128}, false, argb(255, 128, 128, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = codec_fixtures::encodeJpeg(16, 16, c.components, solid(c.sample), 95, c.progressive);
    EXPECT_TRUE(pixelsNear(decodedPixels(jpeg, 16, 16), std::vector<std::uint32_t>(256, c.expected), 3));
  }
}

TEST(DecodeWebp, LosslessKeepsExactValuesAndLossyStaysClose) {
  // Four pixels that cover half alpha, full alpha, zero alpha, where the colour vanishes, and
  // rounding: 200, 101, 3 at alpha 100 become 78, 40, 1.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 128, 0, 255, 0, 255, 10, 20, 30, 0, 200, 101, 3, 100};
  EXPECT_EQ(
      decodedPixels(codec_fixtures::encodeWebp(2, 2, rgba, true), 2, 2),
      (std::vector<std::uint32_t>{argb(128, 128, 0, 0), argb(255, 0, 255, 0), 0, argb(100, 78, 40, 1)}));

  // The colour changes at every pixel here, and lossy WebP stores colour at half resolution, so
  // the tolerance is far wider than for the flat JPEG pictures.
  const std::vector<std::uint8_t> opaque = patternRgba(8, 8);
  EXPECT_TRUE(pixelsNear(decodedPixels(codec_fixtures::encodeWebp(8, 8, opaque, false), 8, 8),
                         opaqueArgb(opaque), 24));
}

TEST(DecodeWebp, AnimationGivesItsFirstFrame) {
  const std::vector<std::uint8_t> first = patternRgba(6, 5);
  // Solid white, unlike the pattern, so a decoder that returned or blended in the later frame
  // would fail.
  std::vector<std::uint8_t> second(first.size(), 255);
  EXPECT_EQ(decodedPixels(codec_fixtures::encodeAnimatedWebp(6, 5, {first, second}), 6, 5),
            opaqueArgb(first));
}

TEST(DecodeGif, FirstFrameOnATransparentScreenWithItsTransparentIndex) {
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const std::uint32_t R = argb(255, 255, 0, 0), G = argb(255, 0, 255, 0), B = argb(255, 0, 0, 255);
  struct Case {
    const char* name;
    int screenWidth, screenHeight;
    std::vector<codec_fixtures::GifFrame> frames;
    std::vector<std::uint32_t> expected;
  };
  // Rows 0..8 of an interlaced frame, each row one colour, so a misplaced pass changes the picture.
  std::vector<std::uint8_t> stripes;
  std::vector<std::uint32_t> stripesArgb;
  // Nine rows give each of GIF's four interlace passes something to carry: rows 0 and 8, then 4,
  // then 2 and 6, then the odd ones.
  for (int y = 0; y < 9; ++y) {
    stripes.insert(stripes.end(), 2, static_cast<std::uint8_t>(y % 3));
    stripesArgb.insert(stripesArgb.end(), 2, y % 3 == 0 ? R : y % 3 == 1 ? G : B);
  }
  // A frame lists its left, top, width and height, whether it is interlaced, its transparent index
  // (-1 for none) and its palette indices. The 2 × 1 frame at (1, 1) on a 3-wide screen starts at
  // pixel 1 × 3 + 1 = 4, so the four before it stay 0.
  const Case cases[] = {
      {"transparent index", 3, 1, {{0, 0, 3, 1, false, 1, {0, 1, 2}}}, {R, 0, B}},
      {"frame inside the screen", 3, 2, {{1, 1, 2, 1, false, -1, {2, 0}}}, {0, 0, 0, 0, B, R}},
      {"only the first frame",
       2,
       1,
       {{0, 0, 2, 1, false, -1, {0, 1}}, {0, 0, 2, 1, false, -1, {2, 2}}},
       {R, G}},
      {"interlaced", 2, 9, {{0, 0, 2, 9, true, -1, stripes}}, stripesArgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size expected is the screen's, even where the frame covers only part of it.
    EXPECT_EQ(decodedPixels(codec_fixtures::encodeGif(c.screenWidth, c.screenHeight, palette, c.frames),
                            c.screenWidth, c.screenHeight),
              c.expected);
  }
}

}  // namespace
}  // namespace platform::codecs
