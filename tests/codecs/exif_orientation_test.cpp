#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/codecs/decode_image.h"
#include "tests/codecs/image_encoders.h"

namespace platform::codecs {
namespace {

using codec_fixtures::Bytes;

constexpr int kBlock = 16;  // solid 16 × 16 blocks survive JPEG's chroma subsampling at their centres

// Stored pixels: three blocks across, two down.
//   R G B
//   C M Y
const std::map<char, std::array<std::uint8_t, 3>> kColours = {
    {'R', {255, 0, 0}},   {'G', {0, 255, 0}},   {'B', {0, 0, 255}},
    {'C', {0, 255, 255}}, {'M', {255, 0, 255}}, {'Y', {255, 255, 0}},
};
const std::vector<std::string> kStored = {"RGB", "CMY"};

Bytes storedJpeg() {
  const int width = 3 * kBlock, height = 2 * kBlock;
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (const auto sample : kColours.at(kStored[y / kBlock][x / kBlock])) rgb.push_back(sample);
  return codec_fixtures::encodeJpeg(width, height, 3, rgb);
}

Bytes bytesOf(std::initializer_list<unsigned> values) {
  Bytes out;
  for (const unsigned v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

// An EXIF block whose IFD0 holds one entry: the orientation as a SHORT, in either byte order.
Bytes exifBlock(unsigned orientation, bool littleEndian = false, unsigned type = 3) {
  auto u16 = [&](unsigned v) {
    return littleEndian ? bytesOf({v & 0xFF, v >> 8}) : bytesOf({v >> 8, v & 0xFF});
  };
  Bytes out = bytesOf({'E', 'x', 'i', 'f', 0, 0});
  auto add = [&](const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); };
  add(littleEndian ? bytesOf({'I', 'I'}) : bytesOf({'M', 'M'}));
  add(u16(42));
  add(littleEndian ? bytesOf({8, 0, 0, 0}) : bytesOf({0, 0, 0, 8}));  // IFD0 right after the header
  add(u16(1));                                                        // one entry
  add(u16(0x0112));
  add(u16(type));
  add(littleEndian ? bytesOf({1, 0, 0, 0}) : bytesOf({0, 0, 0, 1}));  // one value
  add(u16(orientation));
  add(u16(0));
  add(bytesOf({0, 0, 0, 0}));  // no next IFD
  return out;
}

// The block letters the decoded image shows, row by row, read at each block's centre.
std::vector<std::string> shownBlocks(const DecodedImage& image) {
  std::vector<std::string> rows;
  for (int by = 0; by < image.height / kBlock; ++by) {
    std::string row;
    for (int bx = 0; bx < image.width / kBlock; ++bx) {
      const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(by * kBlock + kBlock / 2) *
                                                   static_cast<std::size_t>(image.width) +
                                               static_cast<std::size_t>(bx * kBlock + kBlock / 2)];
      const int r = static_cast<int>(pixel >> 16 & 0xFF), g = static_cast<int>(pixel >> 8 & 0xFF),
                b = static_cast<int>(pixel & 0xFF);
      char found = '?';
      for (const auto& [letter, rgb] : kColours) {
        if (std::abs(r - rgb[0]) < 40 && std::abs(g - rgb[1]) < 40 && std::abs(b - rgb[2]) < 40)
          found = letter;
      }
      row += found;
    }
    rows.push_back(row);
  }
  return rows;
}

// What a viewer shows for each orientation value, worked out by hand from the EXIF definitions (which visual
// side row 0 and column 0 of the stored pixels belong to).
TEST(ExifOrientation, EveryValueShowsThePhotoUpright) {
  const std::vector<std::pair<unsigned, std::vector<std::string>>> cases = {
      {1, {"RGB", "CMY"}},      // row 0 top, column 0 left
      {2, {"BGR", "YMC"}},      // mirrored left to right
      {3, {"YMC", "BGR"}},      // turned half round
      {4, {"CMY", "RGB"}},      // mirrored top to bottom
      {5, {"RC", "GM", "BY"}},  // row 0 left, column 0 top
      {6, {"CR", "MG", "YB"}},  // row 0 right, column 0 top: the usual portrait phone photo
      {7, {"YB", "MG", "CR"}},  // row 0 right, column 0 bottom
      {8, {"BY", "GM", "RC"}},  // row 0 left, column 0 bottom
  };
  const Bytes stored = storedJpeg();
  for (const auto& [orientation, expected] : cases) {
    for (const bool littleEndian : {false, true}) {
      const auto image =
          decodeImage(codec_fixtures::withJpegSegment(stored, 0xE1, exifBlock(orientation, littleEndian)));
      ASSERT_TRUE(image) << orientation;
      EXPECT_EQ(shownBlocks(*image), expected)
          << "orientation " << orientation << (littleEndian ? " II" : " MM");
    }
  }
}

// Anything but a well-formed orientation entry leaves the stored pixels as they are, and never reads past
// the segment (the asan build runs this).
TEST(ExifOrientation, MalformedOrAbsentTagsLeaveThePixels) {
  const std::vector<std::string> upright = {"RGB", "CMY"};
  Bytes truncatedIfd = exifBlock(6);
  truncatedIfd.resize(truncatedIfd.size() - 8);  // the entry's value is cut off
  Bytes farIfd = exifBlock(6);
  farIfd[10] = std::byte{0xFF};  // IFD0 offset 0xFF000008, far past the end
  Bytes hugeCount = exifBlock(6);
  hugeCount[14] = hugeCount[15] = std::byte{0xFF};  // 65,535 entries claimed, one present
  hugeCount[17] = std::byte{0x13};                  // and that one is no longer the orientation
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"value 0", exifBlock(0)},
      {"value 9", exifBlock(9)},
      {"LONG instead of SHORT", exifBlock(6, false, 4)},
      {"not EXIF (XMP)", bytesOf({'h', 't', 't', 'p', ':', '/', '/'})},
      {"bad byte order",
       [] {
         Bytes b = exifBlock(6);
         b[6] = std::byte{'X'};
         return b;
       }()},
      {"header only", bytesOf({'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0})},
      {"entry cut off", truncatedIfd},
      {"IFD past the end", farIfd},
      {"count past the end", hugeCount},
  };
  const Bytes stored = storedJpeg();
  for (const auto& [name, block] : cases) {
    const auto image = decodeImage(codec_fixtures::withJpegSegment(stored, 0xE1, block));
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(shownBlocks(*image), upright) << name;
  }
  // An XMP segment before the EXIF one does not hide it.
  const auto both = decodeImage(codec_fixtures::withJpegSegment(
      codec_fixtures::withJpegSegment(stored, 0xE1, exifBlock(8)), 0xE1, bytesOf({'h', 't', 't', 'p'})));
  ASSERT_TRUE(both);
  EXPECT_EQ(shownBlocks(*both), (std::vector<std::string>{"BY", "GM", "RC"}));
}

}  // namespace
}  // namespace platform::codecs
