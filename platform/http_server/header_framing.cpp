/*
 * Walks a request's headers once through a libmicrohttpd callback that counts the framing headers
 * and notes a malformed value, then turns that tally into a verdict.
 */
#include "platform/http_server/header_framing.h"

#include <microhttpd.h>
#include <strings.h>

#include <optional>
#include <string_view>

namespace platform::http_server {

Result<void, std::string> checkFraming(MHD_Connection* connection) {
  struct Framing {
    int lengths = 0;
    int codings = 0;
    std::optional<std::string> problem;
  } framing;
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto& found = *static_cast<Framing*>(cls);
        const std::string_view text = value ? value : "";
        if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
          ++found.lengths;
          // Eighteen digits stay below 2^63, so a length that passes fits 64 bits; a sign, a space
          // or a list such as "5, 5" fails.
          if (text.empty() || text.size() > 18 ||
              text.find_first_not_of("0123456789") != std::string_view::npos)
            found.problem = "the Content-Length is not a length";
        } else if (strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) {
          ++found.codings;
          // The whole value must match, so "gzip, chunked" is refused.
          if (strcasecmp(text.data(), "chunked") != 0)
            found.problem = "the only transfer coding taken is chunked";
        }
        return MHD_YES;
      },
      &framing);
  // The counts are judged before the noted problem: a Content-Length beside a "gzip" coding is
  // reported as having both headers.
  if (framing.lengths > 1) return Failure{"the request has more than one Content-Length"};
  if (framing.codings > 1) return Failure{"the request has more than one Transfer-Encoding"};
  if (framing.lengths > 0 && framing.codings > 0)
    return Failure{"the request has both a Content-Length and a Transfer-Encoding"};
  if (framing.problem) return Failure{*framing.problem};
  return {};
}

}  // namespace platform::http_server
