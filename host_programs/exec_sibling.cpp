#include <sysexits.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host_programs/command_routes.h"

namespace host_programs {

int execSibling(const char* program, char** argv) {
  // The kernel's link to the running file, not argv[0]: that is whatever the caller typed (a name found on
  // PATH, a symbolic link).
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
  const std::string_view running = length > 0 && length < static_cast<ssize_t>(sizeof self)
                                       ? std::string_view(self, static_cast<std::size_t>(length))
                                       : std::string_view(argv[0] ? argv[0] : "");
  const std::size_t slash = running.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : running.substr(0, slash + 1);
  char path[PATH_MAX];
  char first[PATH_MAX] = "";
  for (const char* relative : kHostProgramFolders) {
    const int written = std::snprintf(path, sizeof path, "%.*s%s%s", static_cast<int>(folder.size()),
                                      folder.data(), relative, program);
    if (written < 0 || written >= static_cast<int>(sizeof path)) {
      std::fprintf(stderr, "widget-host: cannot start %s: the folder's path is too long\n", program);
      return EX_SOFTWARE;
    }
    if (first[0] == '\0') std::memcpy(first, path, static_cast<std::size_t>(written) + 1);
    if (::access(path, X_OK) == 0) break;
  }
  // None found: the error names the first place looked at.
  if (::access(path, X_OK) != 0) std::memcpy(path, first, sizeof path);
  argv[0] = path;
  ::execv(path, argv);
  std::fprintf(stderr, "widget-host: cannot start %s: %s\n", path, std::strerror(errno));
  return EX_SOFTWARE;
}

}  // namespace host_programs
