#include "platform/foundation/tz_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxZoneFileBytes = 256 * 1024;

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

// A regular file read whole, opened without blocking so that a FIFO in its place cannot hang us.
std::optional<std::string> readSmallRegularFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::size_t>(info.st_size) <= maxBytes) {
    std::string bytes(maxBytes + 1, '\0');
    std::size_t size = 0;
    ssize_t got = 0;
    while (size < bytes.size() && (got = ::read(fd, bytes.data() + size, bytes.size() - size)) > 0) {
      size += static_cast<std::size_t>(got);
    }
    if (got >= 0 && size <= maxBytes) {
      bytes.resize(size);
      out = std::move(bytes);
    }
  }
  ::close(fd);
  return out;
}

std::optional<std::string> idInside(const fs::path& path, const fs::path& directory) {
  const fs::path relative = path.lexically_normal().lexically_relative(directory.lexically_normal());
  const std::string id = relative.generic_string();
  if (relative.empty() || !isPlainZoneName(id)) return std::nullopt;
  return id;
}

}  // namespace

std::string tzDatabaseDirectory() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

std::optional<TzifZone> readTzDatabaseZone(const std::string& id) {
  if (!isPlainZoneName(id)) return std::nullopt;
  const auto bytes = readSmallRegularFile(tzDatabaseDirectory() + "/" + id, kMaxZoneFileBytes);
  if (!bytes) return std::nullopt;
  return parseTzif(*bytes);
}

std::string tzDatabaseVersion() {
  std::ifstream in(tzDatabaseDirectory() + "/tzdata.zi");
  std::string line;
  constexpr std::string_view kPrefix = "# version ";
  if (!std::getline(in, line) || !line.starts_with(kPrefix)) return {};
  return line.substr(kPrefix.size());
}

std::vector<std::string> tzDatabaseZoneIds() {
  std::ifstream in(tzDatabaseDirectory() + "/tzdata.zi");
  std::vector<std::string> ids;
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
