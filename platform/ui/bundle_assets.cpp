#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ui/bundle.h"

namespace platform::ui {
namespace {

// Asset names come from code and from nothing outside; still, a name never leaves the Assets folder.
bool isSafeAssetName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.front() != '.';
}

std::optional<std::vector<std::byte>> readCapped(const std::filesystem::path& path, std::size_t cap) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error || size > cap) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::byte> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!in) return std::nullopt;
  return bytes;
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
    auto bytes = readCapped(root_ / "Assets" / (name + "@" + std::to_string(k) + "x.png"), limits.maxBytes);
    if (!bytes && k == 1) bytes = readCapped(root_ / "Assets" / (name + ".png"), limits.maxBytes);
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
