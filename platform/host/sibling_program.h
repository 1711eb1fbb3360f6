#pragma once

#include <string>

namespace platform::host {

// Replaces this process with `program` from this program's own folder, with the same arguments (argv[0]
// becomes its path). Returns only when that fails, with kExitSoftware after one line on stderr.
int replaceProcessWithSibling(const std::string& program, char** argv);

}  // namespace platform::host
