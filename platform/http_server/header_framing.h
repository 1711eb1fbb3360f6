#pragma once

#include <optional>
#include <string>

struct MHD_Connection;

namespace platform::http_server {

// The framing headers, so that this server and any proxy in front read the same requests out of the same
// bytes: at most one Content-Length of digits only, at most one Transfer-Encoding, "chunked", and never
// both. The first problem found, or none.
std::optional<std::string> framingProblem(MHD_Connection* connection);

}  // namespace platform::http_server
