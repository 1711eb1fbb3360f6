#pragma once

// Transition frames as one multipart/mixed body (RFC 2046): a part per frame, each the PNG the command line
// writes as frame-NNN.png and named so in its Content-Disposition. The boundary is one that occurs in no
// frame, so that no PNG's bytes can end a part early.

#include <vector>

#include "platform/foundation/data.h"
#include "platform/http_server/http_server.h"

namespace platform::host_serve {

http_server::Response multipartFrames(const std::vector<Data>& frames);

}  // namespace platform::host_serve
