#include "platform/foundation/build_version.h"

namespace platform {

// Defined for this file alone (platform/foundation/CMakeLists.txt): a new commit rebuilds one object.
const char* buildVersion() { return COMPANION_BUILD_VERSION; }
const char* buildCommit() { return COMPANION_BUILD_COMMIT; }

std::string versionLine(const std::string& program) {
  return program + " " + buildVersion() + " (commit " + buildCommit() + ")";
}

}  // namespace platform
