#include "platform/ui/bundle.h"

#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"

namespace platform::ui {
namespace {

std::mutex& mainMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& mainPath() {
  static std::filesystem::path path = PLATFORM_UI_DEFAULT_BUNDLE;
  return path;
}

std::shared_ptr<const Bundle>& mainBundle() {
  static std::shared_ptr<const Bundle> bundle;
  return bundle;
}

// Locale ids come from the command line: only letters, digits, '_' and '-' may name a table file.
bool isSafeTableName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)) {}

std::shared_ptr<const Bundle> Bundle::main() {
  std::lock_guard lock(mainMutex());
  if (!mainBundle()) mainBundle() = std::make_shared<const Bundle>(mainPath());
  return mainBundle();
}

void Bundle::setMainBundlePath(std::filesystem::path root) {
  std::lock_guard lock(mainMutex());
  mainPath() = std::move(root);
  mainBundle().reset();
}

std::filesystem::path Bundle::mainBundlePath() {
  std::lock_guard lock(mainMutex());
  return mainPath();
}

const std::map<std::string, std::string>* Bundle::stringTable(const std::string& name) const {
  if (!isSafeTableName(name)) return nullptr;
  auto found = tables_.find(name);
  if (found == tables_.end()) {
    std::optional<std::map<std::string, std::string>> table;
    if (auto text = readWholeFile(root_ / "strings" / (name + ".json"), kMaxWholeFileBytes)) {
      if (auto json = parseJson(stringView(*text)); json && json->is_object()) {
        table.emplace();
        for (const auto& [key, value] : json->items()) {
          if (value.is_string()) (*table)[key] = value.get<std::string>();
        }
      }
    }
    found = tables_.emplace(name, std::move(table)).first;
  }
  return found->second ? &*found->second : nullptr;
}

std::string Bundle::localizedString(const std::string& key, const std::string& locale) const {
  std::lock_guard lock(mutex_);
  std::string normalized = locale.substr(0, locale.find_first_of(".@"));
  std::string language = normalized.substr(0, normalized.find_first_of("_-"));
  for (const std::string& name : {normalized, language, std::string("en")}) {
    if (const auto* table = stringTable(name)) {
      if (auto found = table->find(key); found != table->end()) return found->second;
    }
  }
  return key;
}

std::string formatLocalized(const std::string& format, std::optional<long long> number) {
  if (!number) return format;
  std::size_t at = format.find("%lld");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(*number) + format.substr(at + 4);
}

}  // namespace platform::ui
