#include "platform/host_serve/signed_get.h"

#include <algorithm>

#include "platform/encoding/base64.h"

namespace platform::host_serve {

Result<http_server::Request, http_server::Response> requestOfSignedGet(
    const http_server::Request& get, const SigningKeys& keys, std::chrono::system_clock::time_point now) {
  if (auto problem = checkSignature(keys, get.path, get.query, now))
    return Failure{http_server::Response::error(403, problem->message, problem->key)};
  http_server::Request request = get;
  request.method = "POST";
  request.query.clear();
  // Only what the signature covers is read: a body sent with the GET is not.
  request.body.clear();
  request.contentType.clear();
  for (const auto& [name, value] : get.query) {
    if (name == kSignatureParameter || name == kKeyIdParameter || name == kExpiryParameter) continue;
    if (name == kDataParameter) {
      auto body = encoding::fromBase64Url(value);
      if (!body)
        return Failure{http_server::Response::error(400, "data must be base64url without padding", "data")};
      request.body = std::move(*body);
      request.contentType = "application/json";
      continue;
    }
    request.query.emplace_back(name, value);
  }
  return request;
}

}  // namespace platform::host_serve
