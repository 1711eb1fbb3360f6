#pragma once

#include <string>

#include "platform/foundation/result.h"

struct MHD_Connection;

namespace platform::http_server {

// The framing headers, so that this server and any proxy in front read the same requests out of the same
// bytes: at most one Content-Length of digits only, at most one Transfer-Encoding, "chunked", and never
// both. Fails with the first problem found.
Result<void, std::string> checkFraming(MHD_Connection* connection);

}  // namespace platform::http_server
