#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http_server {

// An IP address as one spelling ("::ffff:10.0.0.1" and "10.0.0.1" stay apart; "0:0::1" becomes "::1"), or
// none when `text` is not an IPv4 or IPv6 address.
std::optional<std::string> canonicalAddress(std::string_view text);

// The client a request is counted for. Only a peer in `trustedProxies` (canonical addresses, or "unix" for
// a proxy on the Unix socket) may name another: then the X-Forwarded-For lists (`forwardedFor`, the header
// lines in order) are read from the right, each trusted proxy's own entry skipped, and the first address
// that is not a trusted proxy's is the client. An entry that is not an address stops the reading there: what
// lies left of it came from the client itself and proves nothing, so the request counts for the proxy that
// added the entry. Any other peer is its own client, whatever it sends.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<std::string>& trustedProxies);

}  // namespace platform::http_server
