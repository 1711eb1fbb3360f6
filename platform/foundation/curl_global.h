#pragma once

namespace platform {

// Initialises libcurl once for the whole process; call before the first transfer and before threads start
// transfers, because curl's global set-up is not thread-safe.
void ensureCurlInitialized();

}  // namespace platform
