#pragma once

// HTTP caching of the render service's drawing answers, as a CDN in front expects it:
// - every drawn answer carries a strong ETag;
// - an answer whose inputs fix the picture (a `now` given, no http or https URL anywhere in the parsed body)
//   is tagged with a hash of everything that decides its bytes (the content fingerprint, the route, every
//   parameter, the body), is `Cache-Control: public, max-age=31536000, immutable` and is kept in the answer
//   cache; a matching If-None-Match is answered (below) without drawing when the answer is kept;
// - any other answer is drawn, tagged with a hash of its bytes and fresh for a short time only: up to the
//   next timeline entry, at most five minutes; `no-store` when its cover was refused;
// - If-None-Match is evaluated only for a request answered 200 (drawn, or kept): a request that is refused
//   is refused. A match (a listed tag or `*`) is 304 for GET and HEAD and 412 for any other method
//   (RFC 9110 13.1.2).

#include <functional>
#include <string>

#include "platform/foundation/json_fwd.h"
#include "platform/host_serve/answer_cache.h"
#include "platform/http_server/http_server.h"

namespace platform::host_serve {

inline constexpr int kImmutableMaxAge = 31'536'000;  // a year: the longest RFC 9111 advises
inline constexpr int kShortMaxAge = 300;
// A Live Activity without a fixed now has no timeline to say when it changes.
inline constexpr int kActivityMaxAge = 60;

struct AnswerInputs {
  const http_server::Request& request;  // the route's parameters, as drawn (a signed URL's own ones left out)
  const Json& body;
  std::string route;         // the route's label
  bool timeFixed = false;    // the device's now is fixed (by the request or the service)
  std::string fingerprint;   // contentFingerprint() of the service
  std::string clientMethod;  // as the client sent it: a signed GET is drawn as a POST but answered as a GET
};

// True when some string of `body` is an http or https URL, as the URL parser reads it (`http:/host/path`
// too): its bytes may change under the same name.
bool namesRemoteResource(const Json& body);

// True when `ifNoneMatch` (the header's value) lists `tag` or is "*" (weak comparison, RFC 9110 13.1.2).
bool matchesEntityTag(const std::string& ifNoneMatch, const std::string& tag);

// The answer to a drawing request through the rules above; `draw` draws it, `freshSeconds` says how long an
// answer whose time is not fixed stays fresh.
http_server::Response answerCaching(const AnswerInputs& inputs, AnswerCache* cache,
                                    const std::function<http_server::Response()>& draw,
                                    const std::function<int()>& freshSeconds);

}  // namespace platform::host_serve
