#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/codecs/decode_image.h"

namespace platform::ui {

// An image asset as found in the bundle: pixels and the scale they were drawn for (point size = pixels /
// scale).
struct BundleImage {
  std::shared_ptr<const codecs::DecodedImage> image;
  double scale = 1;
};

// The extension's resource folder: `Fonts/` (faces and substitutions.json), `Assets/<name>@<k>x.png`,
// and `strings/<locale>.json` (key → translation). Reads are cached; safe to share between threads.
class Bundle {
 public:
  explicit Bundle(std::filesystem::path root);

  // The process's bundle: the folder set by `setMainBundlePath`, else the build's copy of resources/.
  static std::shared_ptr<const Bundle> main();
  // Points the main bundle at another folder (`--resources`); call before laying out anything.
  static void setMainBundlePath(std::filesystem::path root);
  // The folder the main bundle reads.
  static std::filesystem::path mainBundlePath();

  const std::filesystem::path& root() const { return root_; }

  // The translation of `key` for `locale` (exact, then its language, then "en"); the key itself when absent.
  std::string localizedString(const std::string& key, const std::string& locale) const;
  // The asset variant for `displayScale` (the nearest k of 1, 2, 3 at or above it, else the largest);
  // none when no variant exists or none decodes.
  std::optional<BundleImage> image(const std::string& name, double displayScale) const;

 private:
  const std::map<std::string, std::string>* stringTable(const std::string& name) const;

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::optional<std::map<std::string, std::string>>> tables_;
  mutable std::map<std::string, std::optional<BundleImage>> images_;
};

// The text of a localizable key: the bundle's translation with the integer (if any) placed at "%lld".
std::string formatLocalized(const std::string& format, std::optional<long long> number);

}  // namespace platform::ui
