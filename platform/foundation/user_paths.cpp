#include "platform/foundation/user_paths.h"

#include <cstdlib>

namespace platform {

std::optional<std::filesystem::path> userDataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::filesystem::path(data);
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share";
  return std::nullopt;
}

}  // namespace platform
