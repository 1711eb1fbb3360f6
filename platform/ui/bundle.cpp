#include "platform/ui/bundle.h"

#include <array>

#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_paths.h"

namespace platform::ui {
namespace {

std::mutex& mainMutex() {
  static std::mutex mutex;
  return mutex;
}

// Where the bundle is, relative to the running program's real folder, in the order looked at: beside it (the
// build folder, a copy of it), then the installed layout's share/widget-host/resources from bin/ and from
// libexec/widget-host/.
constexpr std::array<const char*, 3> kBundlePlaces = {"resources", "../share/widget-host/resources",
                                                      "../../share/widget-host/resources"};

// The first of kBundlePlaces that is a folder; the first place when none is (drawing then names it missing).
std::filesystem::path defaultBundlePath() {
  const std::filesystem::path self = runningProgram();
  std::error_code error;
  const std::filesystem::path folder =
      self.empty() ? std::filesystem::current_path(error) : self.parent_path();
  for (const char* place : kBundlePlaces) {
    const std::filesystem::path candidate = (folder / place).lexically_normal();
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return folder / kBundlePlaces.front();
}

std::filesystem::path& mainPath() {
  static std::filesystem::path path = defaultBundlePath();
  return path;
}

std::shared_ptr<const Bundle>& mainBundle() {
  static std::shared_ptr<const Bundle> bundle;
  return bundle;
}

constexpr const char* kCatalogueName = "Localizable.xcstrings";

std::shared_ptr<const Bundle> makeMainBundle() {
  auto bundle = std::make_shared<const Bundle>(mainPath());
  setAppLocalizations(bundle->localizations());
  return bundle;
}

// "%lld" replaced by `digits`; a format without it stands as it is.
std::string placeNumber(const std::string& format, const std::string& digits) {
  std::size_t at = format.find("%lld");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + digits + format.substr(at + 4);
}

}  // namespace

Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)) {
  const std::filesystem::path path = root_ / kCatalogueName;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  auto text = readWholeFile(path, StringCatalog::kMaxBytes);
  if (!text) {
    catalogueProblem_ = std::string(kCatalogueName) + ": " + text.error().description;
    return;
  }
  auto catalogue = StringCatalog::parse(stringView(*text));
  if (!catalogue) {
    catalogueProblem_ = std::string(kCatalogueName) + ": " + catalogue.error();
    return;
  }
  catalogue_ = std::move(*catalogue);
}

std::shared_ptr<const Bundle> Bundle::main() {
  std::lock_guard lock(mainMutex());
  if (!mainBundle()) mainBundle() = makeMainBundle();
  return mainBundle();
}

void Bundle::setMainBundlePath(std::filesystem::path root) {
  std::lock_guard lock(mainMutex());
  mainPath() = std::move(root);
  mainBundle() = makeMainBundle();
}

std::filesystem::path Bundle::mainBundlePath() {
  std::lock_guard lock(mainMutex());
  return mainPath();
}

AppLocalizations Bundle::localizations() const {
  // Without a catalogue every text shows its key: an app developed in English and localized into nothing.
  if (!catalogue_) return {{"en"}, "en"};
  return {catalogue_->localizations(), catalogue_->sourceLanguage()};
}

std::string Bundle::localizedString(const std::string& key, const std::string& localization,
                                    std::optional<long long> number, const std::string& locale) const {
  std::optional<std::string> translated;
  if (catalogue_) translated = catalogue_->lookup(key, localization, number);
  if (!number) return translated ? *translated : key;
  if (!translated) return placeNumber(key, std::to_string(*number));
  return placeNumber(*translated, localizedInteger(*number, locale));
}

}  // namespace platform::ui
