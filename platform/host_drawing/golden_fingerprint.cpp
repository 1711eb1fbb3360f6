#include "platform/host_drawing/golden_fingerprint.h"

#include <cstdio>
#include <set>

#include "platform/foundation/file_read.h"
#include "platform/foundation/tz_database.h"

namespace platform::host {
namespace {

// Fonts run to a few MB; a larger file is not one we draw with and gets no hash.
constexpr std::uint64_t kFontFileCap = 64ull << 20;

// FNV-1a, 64 bits: a change detector for files we chose ourselves, not a defence against forgeries.
std::string fileHash(const std::filesystem::path& path) {
  auto bytes = readWholeFile(path, kFontFileCap);
  if (!bytes) return "unreadable";
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::byte b : *bytes) {
    hash ^= static_cast<std::uint64_t>(b);
    hash *= 0x100000001b3ull;
  }
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string textOr(const Json& json, const char* key) {
  auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Json currentFingerprint(const std::filesystem::path& bundle) {
  Json fonts = Json::object();
  const auto folder = bundle / "Fonts";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file()) fonts["Fonts/" + entry.path().filename().string()] = fileHash(entry.path());
  }
  if (auto substitutions = readWholeFile(folder / "substitutions.json", kFontFileCap)) {
    auto json = parseJson(std::string(stringView(*substitutions)));
    if (json && json->is_object() && json->contains("fontFiles") && (*json)["fontFiles"].is_array()) {
      for (const auto& file : (*json)["fontFiles"]) {
        if (file.is_string()) fonts[file.get<std::string>()] = fileHash(file.get<std::string>());
      }
    }
  }
  return Json{{"version", COMPANION_VERSION}, {"tzRelease", tzDatabaseVersion()}, {"fonts", fonts}};
}

std::vector<std::string> fingerprintChanges(const Json& recorded, const Json& current) {
  std::vector<std::string> changes;
  for (const auto& [key, what] :
       {std::pair{"version", "build version"}, {"tzRelease", "tz database release"}}) {
    const std::string before = textOr(recorded, key), now = textOr(current, key);
    if (before != now) changes.push_back(std::string(what) + " " + before + " -> " + now);
  }
  const Json none = Json::object();
  const Json& old = recorded.contains("fonts") && recorded["fonts"].is_object() ? recorded["fonts"] : none;
  const Json& fresh = current.contains("fonts") && current["fonts"].is_object() ? current["fonts"] : none;
  std::set<std::string> files;
  for (const auto& [file, hash] : old.items()) files.insert(file);
  for (const auto& [file, hash] : fresh.items()) files.insert(file);
  for (const auto& file : files) {
    if (!fresh.contains(file)) {
      changes.push_back("font " + file + " is no longer used");
    } else if (!old.contains(file)) {
      changes.push_back("font " + file + " is new");
    } else if (old[file] != fresh[file]) {
      changes.push_back("font " + file + " changed");
    }
  }
  return changes;
}

}  // namespace platform::host
