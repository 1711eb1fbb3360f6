/*
 * Finds the orientation in an EXIF block by walking the first directory of its TIFF structure, and
 * moves decoded pixels to match. The two halves share only a number: exifOrientation answers 1 for
 * a block it cannot use and applyExifOrientation does nothing for 1, so a caller can pass the
 * result straight on. Reads of the TIFF structure go through TiffReader, and readByteOrder has to
 * succeed first, since u16 and u32 depend on the order it finds.
 */
#include "platform/codecs/exif_orientation.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace platform::codecs::detail {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::size_t kEntrySize = 12;

// Bounds-checked reads from the TIFF structure in its own byte order; none past the end.
class TiffReader {
 public:
  explicit TiffReader(std::span<const std::byte> tiff) : tiff_(tiff) {}

  // The order is set before u16(2) runs, so the 42 is checked in that same order: 2A 00 passes
  // after II, 00 2A after MM.
  bool readByteOrder() {
    if (tiff_.size() < 8) return false;
    if (byteAt(0) == 'I' && byteAt(1) == 'I') {
      littleEndian_ = true;
    } else if (byteAt(0) != 'M' || byteAt(1) != 'M') {
      return false;
    }
    return u16(2) == 42;
  }
  std::optional<std::uint16_t> u16(std::size_t offset) const {
    // Comparing the offset first keeps the subtraction from wrapping, and no sum is formed that a
    // huge offset could overflow.
    if (offset > tiff_.size() || tiff_.size() - offset < 2) return std::nullopt;
    const unsigned a = byteAt(offset), b = byteAt(offset + 1);
    return static_cast<std::uint16_t>(littleEndian_ ? a | b << 8 : a << 8 | b);
  }
  std::optional<std::uint32_t> u32(std::size_t offset) const {
    // In little-endian data the upper half comes second: 08 00 00 00 gives low 8 and high 0, so 8.
    const auto high = u16(offset + (littleEndian_ ? 2 : 0));
    const auto low = u16(offset + (littleEndian_ ? 0 : 2));
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint32_t>(*high) << 16 | *low;
  }

 private:
  unsigned byteAt(std::size_t offset) const { return std::to_integer<unsigned>(tiff_[offset]); }

  std::span<const std::byte> tiff_;
  bool littleEndian_ = false;
};

// Where stored pixel (x, y) of a `width` × `height` image shows. EXIF names the visual sides that stored row
// 0 and column 0 belong to: 2 top/right, 3 bottom/right, 4 bottom/left, 5 left/top, 6 right/top (the usual
// portrait phone photo), 7 right/bottom, 8 left/bottom.
std::pair<std::size_t, std::size_t> shownAt(std::size_t x, std::size_t y, std::size_t width,
                                            std::size_t height, int orientation) {
  switch (orientation) {
    case 2:
      return {width - 1 - x, y};
    case 3:
      return {width - 1 - x, height - 1 - y};
    case 4:
      return {x, height - 1 - y};
    case 5:
      return {y, x};
    case 6:
      return {height - 1 - y, x};
    case 7:
      return {height - 1 - y, width - 1 - x};
    case 8:
      return {y, width - 1 - x};
    default:
      return {x, y};
  }
}

}  // namespace

int exifOrientation(std::span<const std::byte> exif) {
  static constexpr char kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
  if (exif.size() < sizeof kHeader || std::memcmp(exif.data(), kHeader, sizeof kHeader) != 0) return 1;
  TiffReader tiff(exif.subspan(sizeof kHeader));
  if (!tiff.readByteOrder()) return 1;
  const auto ifd = tiff.u32(4);
  if (!ifd) return 1;
  const auto count = tiff.u16(*ifd);
  if (!count) return 1;
  // At most 65,535 entries, each read through the bounds checks: a lying count ends at the data's end.
  for (std::size_t i = 0; i < *count; ++i) {
    // A two-byte count precedes the entries: with the directory at 8, entry 1 starts at 8 + 2 + 12
    // = 22.
    const std::size_t entry = *ifd + 2 + i * kEntrySize;
    const auto tag = tiff.u16(entry);
    if (!tag) return 1;
    if (*tag != kOrientationTag) continue;
    const auto type = tiff.u16(entry + 2);
    const auto values = tiff.u32(entry + 4);
    const auto value = tiff.u16(entry + 8);
    // A type or count that could not be read compares unequal, so it ends here as upright too.
    if (type != kTypeShort || values != 1u || !value || *value < 1 || *value > 8) return 1;
    return *value;
  }
  return 1;
}

void applyExifOrientation(DecodedImage& image, int orientation) {
  if (orientation < 2 || orientation > 8) return;
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t height = static_cast<std::size_t>(image.height);
  const bool swaps = orientation >= 5;
  const std::size_t shownWidth = swaps ? height : width;
  // A second buffer is needed because writing in place would overwrite pixels not yet moved.
  std::vector<std::uint32_t> turned(image.pixels.size());
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const auto [shownX, shownY] = shownAt(x, y, width, height, orientation);
      // For a 3 × 2 image and orientation 6, stored (2, 1) shows at (0, 2), index 2 * 2 + 0 = 4 in
      // rows two pixels long.
      turned[shownY * shownWidth + shownX] = image.pixels[y * width + x];
    }
  }
  image.pixels = std::move(turned);
  if (swaps) std::swap(image.width, image.height);
}

}  // namespace platform::codecs::detail
