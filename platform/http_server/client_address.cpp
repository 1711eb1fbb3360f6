#include "platform/http_server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>

namespace platform::http_server {

std::optional<std::string> canonicalAddress(std::string_view text) {
  const std::string address(text);
  char spelled[INET6_ADDRSTRLEN] = {};
  unsigned char bytes[16];
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1)
    return inet_ntop(AF_INET, bytes, spelled, sizeof spelled);
  if (inet_pton(AF_INET6, address.c_str(), bytes) == 1)
    return inet_ntop(AF_INET6, bytes, spelled, sizeof spelled);
  return std::nullopt;
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  const auto trusted = [&](const std::string& address) {
    return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
  };
  if (!trusted(peer)) return peer;
  std::vector<std::string_view> entries;
  for (const std::string& line : forwardedFor) {
    std::string_view rest = line;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      entries.push_back(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  std::string client = peer;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    std::string_view text = *entry;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    const auto address = canonicalAddress(text);
    if (!address) break;
    client = *address;
    if (!trusted(client)) break;
  }
  return client;
}

}  // namespace platform::http_server
