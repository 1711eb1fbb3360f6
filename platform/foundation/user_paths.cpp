#include "platform/foundation/user_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// A variable's path, when it is set to an absolute one: the base-directory rules ignore a relative path,
// which would put the user's data wherever the program happens to run.
std::optional<std::filesystem::path> absolutePathIn(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> passwdHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> userDataHome() {
  if (auto data = absolutePathIn("XDG_DATA_HOME")) return data;
  auto home = absolutePathIn("HOME");
  if (!home) home = passwdHome();
  if (!home) return std::nullopt;
  return *home / ".local/share";
}

std::optional<std::filesystem::path> userCacheHome() {
  if (auto cache = absolutePathIn("XDG_CACHE_HOME")) return cache;
  auto home = absolutePathIn("HOME");
  if (!home) home = passwdHome();
  if (!home) return std::nullopt;
  return *home / ".cache";
}

std::filesystem::path runningProgram() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self;
}

}  // namespace platform
