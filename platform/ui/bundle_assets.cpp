/*
 * Looks up a named PNG asset on disk and remembers the outcome per name and wanted scale. The
 * lookup reads the file whole but parses only its header, so layout gets a pixel size without a
 * decode. The bytes then move into an `AssetFile`, which decodes them under the same limits when
 * `decoded` is first called.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/codecs/image_header.h"
#include "platform/foundation/file_read.h"
#include "platform/ui/bundle.h"

namespace platform::ui {
namespace {

// Asset names come from code and from nothing outside; still, a name never leaves the Assets folder.
bool isSafeAssetName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.front() != '.';
}

// The pixel size an asset's header gives, when it is within the decoder's bounds.
std::optional<std::pair<int, int>> assetSize(std::span<const std::byte> bytes,
                                             const codecs::DecodeLimits& limits) {
  // Each call copies the next piece and shortens the local span, so the following call continues
  // there; at the end it returns 0.
  auto header = codecs::readImageHeader([&bytes](std::span<std::byte> buffer) -> std::optional<std::size_t> {
    const std::size_t count = std::min(buffer.size(), bytes.size());
    std::memcpy(buffer.data(), bytes.data(), count);
    bytes = bytes.subspan(count);
    return count;
  });
  if (!header || header->width > limits.maxSide || header->height > limits.maxSide ||
      std::uint64_t{header->width} * header->height > limits.maxPixels)
    return std::nullopt;
  return std::pair{static_cast<int>(header->width), static_cast<int>(header->height)};
}

}  // namespace

std::shared_ptr<const codecs::DecodedImage> AssetFile::decoded() const {
  // Threads arriving during the decode wait for it; a failed or mismatched one leaves `decoded_`
  // null and is not repeated.
  std::call_once(decodeOnce_, [this] {
    auto image = codecs::decodeImage(bytes_, limits_);
    if (image && image->width == width_ && image->height == height_)
      decoded_ = std::make_shared<const codecs::DecodedImage>(std::move(*image));
  });
  return decoded_;
}

std::optional<BundleImage> Bundle::image(const std::string& name, double displayScale) const {
  if (!isSafeAssetName(name)) return std::nullopt;
  // Subtracting 1e-9 absorbs rounding noise: 2.0000000001 stays 2, while 2.5 becomes 3.
  int wanted = std::clamp(static_cast<int>(std::ceil(displayScale - 1e-9)), 1, 3);
  std::string key = name + "@" + std::to_string(wanted);
  {
    std::lock_guard lock(mutex_);
    if (auto found = images_.find(key); found != images_.end()) return found->second;
  }
  // The variant drawn for the display scale, then larger ones (sharper), then smaller ones.
  std::vector<int> order{wanted};
  // A wanted scale of 2 gives the order 2, 3, 1.
  for (int k = wanted + 1; k <= 3; ++k) order.push_back(k);
  for (int k = wanted - 1; k >= 1; --k) order.push_back(k);
  std::optional<BundleImage> result;
  codecs::DecodeLimits limits;
  for (int k : order) {
    auto bytes =
        readWholeFile(root_ / "Assets" / (name + "@" + std::to_string(k) + "x.png"), limits.maxBytes);
    if (!bytes && k == 1) bytes = readWholeFile(root_ / "Assets" / (name + ".png"), limits.maxBytes);
    if (!bytes) continue;
    if (auto size = assetSize(*bytes, limits)) {
      // Records the scale found, not the one wanted: 90 pixels at 3x remain 30 points.
      result =
          BundleImage{std::make_shared<const AssetFile>(std::move(*bytes), size->first, size->second, limits),
                      static_cast<double>(k)};
      break;
    }
  }
  std::lock_guard lock(mutex_);
  // Misses are stored too, so later calls skip the disk.
  images_[key] = result;
  return result;
}

}  // namespace platform::ui
