#pragma once

// A signed GET of a drawing route (url_signing.h) turned into the request it stands for: the same route and
// parameters, the body from `data` (base64url of the JSON a POST would carry), the signature's own
// parameters left out. Without a valid signature there is no request: 403.

#include <chrono>

#include "platform/foundation/result.h"
#include "platform/host_serve/url_signing.h"
#include "platform/http_server/http_server.h"

namespace platform::host_serve {

inline constexpr std::string_view kDataParameter = "data";

Result<http_server::Request, http_server::Response> requestOfSignedGet(
    const http_server::Request& get, const SigningKeys& keys, std::chrono::system_clock::time_point now);

}  // namespace platform::host_serve
