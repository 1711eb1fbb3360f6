#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/result.h"
#include "platform/ui/asset_file.h"
#include "platform/ui/string_catalog.h"

namespace platform::ui {

// An image asset as found in the bundle: its file and the scale it was drawn for (point size = pixels /
// scale).
struct BundleImage {
  std::shared_ptr<const AssetFile> asset;
  double scale = 1;
};

// The extension's resource folder: `Fonts/` (faces and substitutions.json), `Assets/<name>@<k>x.png`,
// and `Localizable.xcstrings` (the string catalogue, string_catalog.h), read when the bundle is made. Reads
// are cached; safe to share between threads.
class Bundle {
 public:
  explicit Bundle(std::filesystem::path root);

  // The process's bundle: the folder set by `setMainBundlePath`, else `resources` beside the program or
  // the installed share/widget-host/resources (bundle.cpp's kBundlePlaces).
  static std::shared_ptr<const Bundle> main();
  // Points the main bundle at another folder (`--resources`) and declares its localizations for the
  // process (setAppLocalizations); call before laying out anything. The folder it reads already is not
  // read again: its localizations are declared anew.
  static void setMainBundlePath(std::filesystem::path root);
  // The folder the main bundle reads.
  static std::filesystem::path mainBundlePath();

  const std::filesystem::path& root() const { return root_; }

  // The localizations the catalogue holds and its development language; an English-only app without one.
  AppLocalizations localizations() const;
  // Passes when the catalogue was read or there is none; fails with why it could not be read
  // ("Localizable.xcstrings: ...").
  const Result<void, std::string>& checkCatalogue() const { return catalogueRead_; }

  // Reads the catalogue's entries for `localization` (the catalogue is read a language at a time); fails
  // with why they could not be ("Localizable.xcstrings: strings.\"Day\"...").
  Result<void, std::string> loadLocalization(const std::string& localization) const;

  // The text of a localizable `key` in `localization` as the platform formats it, with `number` (if any)
  // as its argument: a translation writes it in the digits of `locale` (ar_EG: ١٢), the key itself (no
  // translation) in ASCII digits (string_format.h).
  std::string localizedString(const std::string& key, const std::string& localization,
                              std::optional<long long> number, const std::string& locale) const;
  // The same with any number of arguments, each taken by its specifier or substitution.
  std::string localizedString(const std::string& key, const std::string& localization,
                              std::span<const std::int64_t> arguments, const std::string& locale) const;
  // The asset variant for `displayScale` (the nearest k of 1, 2, 3 at or above it, else the largest);
  // none when no variant exists or none has a readable header within the decoder's bounds (the pixels are
  // decoded when they are drawn).
  std::optional<BundleImage> image(const std::string& name, double displayScale) const;

 private:
  std::filesystem::path root_;
  std::string catalogueText_;  // kept to read a further language's entries from
  mutable std::optional<StringCatalog> catalogue_;
  Result<void, std::string> catalogueRead_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::optional<BundleImage>> images_;
};

}  // namespace platform::ui
