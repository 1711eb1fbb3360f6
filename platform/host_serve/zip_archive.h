#pragma once

// Files written as one zip archive in memory, for an answer that carries a folder's worth of outputs.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"

namespace platform::host_serve {

struct ZipEntry {
  std::string name;  // a path inside the archive, "/"-separated
  Data bytes;
};

// The archive's bytes: PNG files stored as they are (deflating them again gains nothing and costs time),
// every other file deflated; every entry dated 1980-01-01, the format's first day, so the same files give
// the same bytes. None when libzip fails.
std::optional<Data> zipArchive(const std::vector<ZipEntry>& entries);

}  // namespace platform::host_serve
