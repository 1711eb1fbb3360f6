#pragma once

// Signed GET URLs of the render service, for the places that cannot POST (an <img> in an e-mail, a share
// card, a CDN in front). A URL carries its key's id (`kid`), an optional expiry in Unix seconds (`exp`) and
// `sig`: the HMAC-SHA256, in base64url without padding, of
//
//   PATH "\n" QUERY
//
// where QUERY is every parameter but `sig`, sorted by name then value, each name and value percent-encoded
// with every byte outside A-Z a-z 0-9 - . _ ~ escaped (upper-case hex), joined as name=value with "&".
// Anyone holding the key can mint URLs, so the key file is the secret: never logged, never world-readable.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/result.h"

namespace platform::host_serve {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kSignatureParameter = "sig";
inline constexpr std::string_view kKeyIdParameter = "kid";
inline constexpr std::string_view kExpiryParameter = "exp";

struct SigningKey {
  std::string id;
  std::string secret;
};

// The keys of a key file: one key a line, "ID SECRET" (an id of letters, digits, ".", "_", "-"; a secret of
// at least 32 bytes without white space), "#" starts a comment. The first key signs; the others still
// verify, so a new key goes first and the old one stays below it until its URLs have expired.
class SigningKeys {
 public:
  // Refuses a file that is not the user's or root's, that others may write (g+w, o+w) or read (o+r), that is
  // not a regular file, and any line that is not a key. Messages name the file and the line, never a secret.
  static Result<SigningKeys, std::string> load(const std::string& path);
  static Result<SigningKeys, std::string> parse(std::string_view text);

  const SigningKey* find(std::string_view id) const;
  const SigningKey& signing() const { return keys_.front(); }

 private:
  std::vector<SigningKey> keys_;
};

std::string percentEncoded(std::string_view text);
// None for a malformed escape.
std::optional<std::string> percentDecoded(std::string_view text);

// The signed text above for `path` and `query` (a `sig` in it is left out).
std::string signingText(std::string_view path, const QueryParameters& query);
std::string urlSignature(const SigningKey& key, std::string_view path, const QueryParameters& query);

// Why a request's signature does not hold; the message never repeats the signature.
struct SignatureProblem {
  std::string message;
  std::string key;  // the parameter at fault
};
// Checks `sig` against the key `kid` names, then `exp` against `now` (the real clock: a request's own `now`
// is a drawing input, not the time).
std::optional<SignatureProblem> checkSignature(const SigningKeys& keys, std::string_view path,
                                               const QueryParameters& query,
                                               std::chrono::system_clock::time_point now);

// `url` ("http://host/path?query" or "/path?query") with `kid`, the given extra parameters and `sig` added,
// its query in the signed order. A `kid` or `sig` already in `url` is replaced.
Result<std::string, std::string> signUrl(std::string_view url, const SigningKey& key,
                                         const QueryParameters& extra);

}  // namespace platform::host_serve
