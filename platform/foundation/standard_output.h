#pragma once

#include <string>

#include "platform/foundation/result.h"

namespace platform {

// Flushes and closes standard output, the last thing a program does with it. Fails with why output was lost
// (a full disk, a closed pipe, a failing close); passes when everything written reached the file. Writes to
// standard output are buffered, so most failures surface only here; a program that ignores them reports
// success for output nobody got.
Result<void, std::string> closeStandardOutput();

}  // namespace platform
