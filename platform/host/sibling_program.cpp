#include "platform/host/sibling_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/foundation/exit_status.h"

namespace platform::host {

int replaceProcessWithSibling(const std::string& program, char** argv) {
  // The kernel's link to the running file, not argv[0]: that is whatever the caller typed (a name found on
  // PATH, a symbolic link).
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path path = (error ? std::filesystem::path(argv[0]) : self).parent_path() / program;
  std::string pathText = path.string();
  argv[0] = pathText.data();
  ::execv(pathText.c_str(), argv);
  std::cerr << "widget-host: cannot start " << pathText << ": " << std::strerror(errno) << "\n";
  return kExitSoftware;
}

}  // namespace platform::host
