#pragma once

#include <string>

namespace platform {

// The release and the commit the programs were built from ("0.1.0", "v0.1.0-12-g1e966f0a1b2c"; "unknown"
// for a build outside a checkout), as the build's configure step read them (git describe).
const char* buildVersion();
const char* buildCommit();

// What `--version` prints first: "NAME 0.1.0 (commit 1e966f0a1b2c)".
std::string versionLine(const std::string& program);

}  // namespace platform
