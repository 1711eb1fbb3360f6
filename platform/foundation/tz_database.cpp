#include "platform/foundation/tz_database.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "platform/foundation/data.h"
#include "platform/foundation/file_read.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxZoneFileBytes = 256 * 1024;
constexpr std::size_t kMaxTzdataZiBytes = 4 << 20;

// Letters, digits and "._+-" in components joined by single slashes, none of them "." or "..": every name
// the database uses ("America/Argentina/Buenos_Aires", "Etc/GMT+5"), and nothing that leaves the directory.
bool isPlainZoneName(std::string_view id) {
  if (id.empty() || id.size() > 255) return false;
  std::size_t start = 0;
  while (start <= id.size()) {
    const std::size_t end = std::min(id.find('/', start), id.size());
    const std::string_view part = id.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '+' || c == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

std::optional<std::string> idInside(const fs::path& path, const fs::path& directory) {
  const fs::path relative = path.lexically_normal().lexically_relative(directory.lexically_normal());
  const std::string id = relative.generic_string();
  if (relative.empty() || !isPlainZoneName(id)) return std::nullopt;
  return id;
}

// The database's text form, which names its release and its zones (about 110 KB for 2025b).
std::optional<std::string> readTzdataZi() {
  const auto bytes = readWholeFile(tzDatabaseDirectory() + "/tzdata.zi", kMaxTzdataZiBytes);
  if (!bytes) return std::nullopt;
  return std::string(stringView(*bytes));
}

}  // namespace

std::string tzDatabaseDirectory() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

std::optional<TzifZone> readTzDatabaseZone(const std::string& id) {
  if (!isPlainZoneName(id)) return std::nullopt;
  // Opened without blocking and only as a regular file, so that a FIFO in its place cannot hang us.
  const auto bytes = readWholeFile(tzDatabaseDirectory() + "/" + id, kMaxZoneFileBytes);
  if (!bytes) return std::nullopt;
  return parseTzif(stringView(*bytes));
}

std::string tzDatabaseVersion() {
  const auto text = readTzdataZi();
  constexpr std::string_view kPrefix = "# version ";
  if (!text || !text->starts_with(kPrefix)) return {};
  const std::string_view rest = std::string_view(*text).substr(kPrefix.size());
  return std::string(rest.substr(0, rest.find('\n')));
}

std::vector<std::string> tzDatabaseZoneIds() {
  const auto text = readTzdataZi();
  std::vector<std::string> ids;
  if (!text) return ids;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("Z ")) continue;
    const std::size_t end = line.find(' ', 2);
    ids.push_back(line.substr(2, end == std::string::npos ? std::string::npos : end - 2));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::optional<std::string> tzDatabaseIdForPath(const std::string& path) {
  const fs::path directory = tzDatabaseDirectory();
  fs::path current = fs::path(path).lexically_normal();
  // Follow the links by hand, so that /etc/localtime -> /usr/share/zoneinfo/US/Eastern keeps the name the
  // user chose; the canonical paths decide only when no link leads into the directory by name.
  for (int hops = 0; hops < 8; ++hops) {
    if (auto id = idInside(current, directory)) return id;
    std::error_code error;
    if (!fs::is_symlink(current, error)) break;
    const fs::path target = fs::read_symlink(current, error);
    if (error) break;
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  std::error_code error;
  const fs::path canonicalPath = fs::canonical(path, error);
  if (error) return std::nullopt;
  const fs::path canonicalDirectory = fs::canonical(directory, error);
  if (error) return std::nullopt;
  return idInside(canonicalPath, canonicalDirectory);
}

}  // namespace platform
