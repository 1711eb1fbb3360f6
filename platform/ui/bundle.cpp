#include "platform/ui/bundle.h"

#include <array>
#include <cctype>

#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/user_paths.h"
#include "platform/ui/string_catalog_reader.h"
#include "platform/ui/string_format.h"

namespace platform::ui {
namespace {

// Guards both `mainPath` and `mainBundle`. `makeMainBundle` runs with it held and must not lock it
// again, directly or through `Bundle::main`, because the mutex is not recursive.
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

// Every device the host draws for is a phone (widgets/device_profile.cpp): a device variation shows its
// "iphone" case, else "other".
constexpr std::string_view kDeviceIdiom = "iphone";

// "pt" of "pt-BR", "zh" of "zh_Hant_TW", in lower case.
std::string primaryLanguage(const std::string& language) {
  std::string primary = language.substr(0, language.find_first_of("-_"));
  for (char& c : primary) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return primary;
}

// The catalogue's text, read straight into a string with the reader's padding after it: a large catalogue
// is then neither copied nor held twice.
Result<std::string, FileReadError> readCatalogueText(const std::filesystem::path& path) {
  auto file = RegularFile::open(path);
  if (!file) return Failure{file.error()};
  if (file->size() > StringCatalog::kMaxBytes)
    return Failure{FileReadError{FileReadError::Kind::tooLarge, path.string() + " is larger than 4 MiB"}};
  std::string text;
  text.reserve(file->size() + kCatalogueReadPadding);
  text.resize(file->size());
  auto read = file->read(std::as_writable_bytes(std::span(text.data(), text.size())));
  if (!read) return Failure{read.error()};
  text.resize(*read);  // a file that shrank while it was read gives what it still had
  return text;
}

}  // namespace

Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)) {
  const std::filesystem::path path = root_ / kCatalogueName;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  auto text = readCatalogueText(path);
  if (!text) {
    catalogueRead_ = Failure{std::string(kCatalogueName) + ": " + text.error().description};
    return;
  }
  catalogueText_ = std::move(*text);
  // The outline and the languages the device prefers now; any other localization (the source language too)
  // when it is first asked for.
  const std::vector<std::string> preferred = preferredLanguages();
  const auto likely = [&](const std::string& language) {
    for (const std::string& wanted : preferred) {
      if (primaryLanguage(wanted) == primaryLanguage(language)) return true;
    }
    return false;
  };
  auto catalogue = StringCatalog::parse(catalogueText_, likely);
  if (!catalogue) {
    catalogueRead_ = Failure{std::string(kCatalogueName) + ": " + catalogue.error()};
    return;
  }
  catalogue_ = std::move(*catalogue);
}

Result<void, std::string> Bundle::loadLocalization(const std::string& localization) const {
  std::lock_guard lock(mutex_);
  if (!catalogue_) return {};
  auto loaded = catalogue_->load(catalogueText_, localization);
  if (!loaded) return Failure{std::string(kCatalogueName) + ": " + loaded.error()};
  return {};
}

std::shared_ptr<const Bundle> Bundle::main() {
  std::lock_guard lock(mainMutex());
  if (!mainBundle()) mainBundle() = makeMainBundle();
  return mainBundle();
}

void Bundle::setMainBundlePath(std::filesystem::path root) {
  std::lock_guard lock(mainMutex());
  if (mainBundle() && mainPath() == root) {
    setAppLocalizations(mainBundle()->localizations());
    return;
  }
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
  std::vector<std::int64_t> arguments;
  if (number) arguments.push_back(*number);
  return localizedString(key, localization, std::span<const std::int64_t>(arguments), locale);
}

std::string Bundle::localizedString(const std::string& key, const std::string& localization,
                                    std::span<const std::int64_t> arguments,
                                    const std::string& locale) const {
  std::optional<std::string> translated;
  {
    std::lock_guard lock(mutex_);
    // A language whose entries do not read shows its keys; the commands refuse it before drawing.
    if (catalogue_ && catalogue_->load(catalogueText_, localization))
      translated = catalogue_->lookup(key, localization, arguments, kDeviceIdiom);
  }
  // Text without arguments is shown as it stands: the platform formats only a string that has some.
  if (arguments.empty()) return translated ? *translated : key;
  if (!translated) return formatString(key, arguments, "");
  return formatString(*translated, arguments, locale);
}

}  // namespace platform::ui
