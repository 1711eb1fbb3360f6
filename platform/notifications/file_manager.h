#pragma once

#include <optional>
#include <string>

#include "platform/foundation/url.h"

namespace platform::notifications {

// A file-system error as the file manager reports it.
struct FileError {
  int posixCode = 0;
  std::string description;
};

// The stand-in for the platform's `FileManager`: file moves between file URLs.
class FileManager {
 public:
  // The process's shared manager (`defaultManager`).
  static FileManager& defaultManager();

  // Moves the file at `source` to `destination`, across file systems too. Like the platform, it never
  // replaces: an existing destination is an error. Returns the error, or none on success.
  std::optional<FileError> moveItem(const URL& source, const URL& destination) const;
};

}  // namespace platform::notifications
