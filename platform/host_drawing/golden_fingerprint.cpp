/*
 * Describes what drawings depend on as one JSON object, and puts the differences between two such
 * objects into words. A verify run compares the object saved in the golden folder with a fresh one
 * before drawing. The resulting lines go to the console and into both reports as notes, without
 * changing any case's verdict.
 */
#include "platform/host_drawing/golden_fingerprint.h"

#include <set>

#include "platform/drawing/font_fingerprint.h"
#include "platform/foundation/tz_database.h"

namespace platform::host_drawing {
namespace {

// A missing key or a value that is not a string reads as empty, so a damaged fingerprint yields
// change lines instead of an exception.
std::string textOr(const Json& json, const char* key) {
  auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Json currentFingerprint(const std::filesystem::path& bundle,
                        const std::vector<std::filesystem::path>& fallbackFiles) {
  Json fonts = Json::object();
  for (const auto& [file, hash] : drawing::fontFileHashes(bundle, fallbackFiles)) fonts[file] = hash;
  return Json{{"version", COMPANION_VERSION}, {"tzRelease", tzDatabaseVersion()}, {"fonts", fonts}};
}

std::vector<std::string> fingerprintChanges(const Json& recorded, const Json& current) {
  std::vector<std::string> changes;
  for (const auto& [key, what] :
       {std::pair{"version", "build version"}, {"tzRelease", "tz database release"}}) {
    const std::string before = textOr(recorded, key), now = textOr(current, key);
    if (before != now) changes.push_back(std::string(what) + " " + before + " -> " + now);
  }
  // Stands in for a missing or malformed font table. It must outlive old and fresh, which may
  // refer to it.
  const Json none = Json::object();
  const Json& old = recorded.contains("fonts") && recorded["fonts"].is_object() ? recorded["fonts"] : none;
  const Json& fresh = current.contains("fonts") && current["fonts"].is_object() ? current["fonts"] : none;
  // The union of both tables, sorted and without duplicates, so each file gets at most one line.
  std::set<std::string> files;
  for (const auto& [file, hash] : old.items()) files.insert(file);
  for (const auto& [file, hash] : fresh.items()) files.insert(file);
  for (const auto& file : files) {
    if (!fresh.contains(file)) {
      changes.push_back("font " + file + " is no longer used");
    } else if (!old.contains(file)) {
      changes.push_back("font " + file + " is new");
    } else if (old[file] != fresh[file] && fresh[file] == "unreadable") {
      changes.push_back("font " + file + " is missing or unreadable");
    } else if (old[file] != fresh[file]) {
      changes.push_back("font " + file + " changed");
    }
  }
  return changes;
}

}  // namespace platform::host_drawing
