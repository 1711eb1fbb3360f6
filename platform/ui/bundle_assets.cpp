#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/file_read.h"
#include "platform/ui/bundle.h"

namespace platform::ui {
namespace {

// Asset names come from code and from nothing outside; still, a name never leaves the Assets folder.
bool isSafeAssetName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.front() != '.';
}

}  // namespace

std::optional<BundleImage> Bundle::image(const std::string& name, double displayScale) const {
  if (!isSafeAssetName(name)) return std::nullopt;
  int wanted = std::clamp(static_cast<int>(std::ceil(displayScale - 1e-9)), 1, 3);
  std::string key = name + "@" + std::to_string(wanted);
  {
    std::lock_guard lock(mutex_);
    if (auto found = images_.find(key); found != images_.end()) return found->second;
  }
  // The variant drawn for the display scale, then larger ones (sharper), then smaller ones.
  std::vector<int> order{wanted};
  for (int k = wanted + 1; k <= 3; ++k) order.push_back(k);
  for (int k = wanted - 1; k >= 1; --k) order.push_back(k);
  std::optional<BundleImage> result;
  codecs::DecodeLimits limits;
  for (int k : order) {
    auto bytes =
        readWholeFile(root_ / "Assets" / (name + "@" + std::to_string(k) + "x.png"), limits.maxBytes);
    if (!bytes && k == 1) bytes = readWholeFile(root_ / "Assets" / (name + ".png"), limits.maxBytes);
    if (!bytes) continue;
    if (auto decoded = codecs::decodeImage(*bytes, limits)) {
      result = BundleImage{std::make_shared<const codecs::DecodedImage>(std::move(*decoded)),
                           static_cast<double>(k)};
      break;
    }
  }
  std::lock_guard lock(mutex_);
  images_[key] = result;
  return result;
}

}  // namespace platform::ui
