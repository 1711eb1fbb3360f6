#pragma once

#include <optional>
#include <string>

namespace platform {

// Flushes and closes standard output, the last thing a program does with it. Returns why output was lost (a
// full disk, a closed pipe, a failing close), or none when everything written reached the file. Writes to
// standard output are buffered, so most failures surface only here; a program that ignores them reports
// success for output nobody got.
std::optional<std::string> closeStandardOutput();

}  // namespace platform
