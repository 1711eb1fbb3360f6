#pragma once

#include <string_view>

namespace platform {

// Turns the process's debug log on or off; it is off unless a developer flag such as --verbose asks for it.
void setDebugLogEnabled(bool enabled);
// Writes one line to standard error when the debug log is on, whole even when threads write at once.
void debugLog(std::string_view line);

}  // namespace platform
