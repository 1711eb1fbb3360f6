#include "platform/foundation/network_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

bool isPublicIPv4(std::uint32_t a) {
  struct Block {
    std::uint32_t prefix;
    int bits;
  };
  // Special-purpose blocks that are not reachable across the internet (IANA's IPv4 special-purpose registry).
  static constexpr Block kBlocked[] = {
      {0x00000000, 8},   // "this network"
      {0x0A000000, 8},   // private
      {0x64400000, 10},  // shared address space (carrier-grade NAT)
      {0x7F000000, 8},   // loopback
      {0xA9FE0000, 16},  // link-local (and cloud metadata services)
      {0xAC100000, 12},  // private
      {0xC0000000, 24},  // IETF protocol assignments
      {0xC0000200, 24},  // documentation
      {0xC0A80000, 16},  // private
      {0xC6120000, 15},  // benchmarking
      {0xC6336400, 24},  // documentation
      {0xCB007100, 24},  // documentation
      {0xE0000000, 4},   // multicast
      {0xF0000000, 4},   // reserved, broadcast
  };
  for (const Block& block : kBlocked) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.bits);
    if ((a & mask) == block.prefix) return false;
  }
  return true;
}

std::uint32_t ipv4At(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

bool isPublicIPv6(const std::uint8_t* b) {
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr std::uint8_t kNat64[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(b, kMapped, 12) == 0 || std::memcmp(b, kNat64, 12) == 0)
    return isPublicIPv4(ipv4At(b + 12));
  if (b[0] == 0x20 && b[1] == 0x02) return isPublicIPv4(ipv4At(b + 2));  // 6to4
  bool zeroUpTo15 = true;
  for (int i = 0; i < 15; ++i) zeroUpTo15 = zeroUpTo15 && b[i] == 0;
  if (zeroUpTo15) return false;                             // :: and ::1 (and the old IPv4-compatible form)
  if ((b[0] & 0xFE) == 0xFC) return false;                  // unique local fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // link-local fe80::/10
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;  // site-local fec0::/10 (deprecated)
  if (b[0] == 0xFF) return false;                           // multicast
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return false;  // documentation
  return true;
}

RemoteAccessPolicy& policy() {
  static RemoteAccessPolicy value;
  return value;
}

}  // namespace

bool isPublicAddress(const sockaddr* address) {
  if (!address) return false;
  if (address->sa_family == AF_INET) {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
    return isPublicIPv4(ntohl(in4->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return isPublicIPv6(in6->sin6_addr.s6_addr);
  }
  return false;
}

bool isPublicAddress(const std::string& text) {
  sockaddr_in in4{};
  if (inet_pton(AF_INET, text.c_str(), &in4.sin_addr) == 1) {
    in4.sin_family = AF_INET;
    return isPublicAddress(reinterpret_cast<const sockaddr*>(&in4));
  }
  sockaddr_in6 in6{};
  if (inet_pton(AF_INET6, text.c_str(), &in6.sin6_addr) == 1) {
    in6.sin6_family = AF_INET6;
    return isPublicAddress(reinterpret_cast<const sockaddr*>(&in6));
  }
  return false;
}

void setRemoteAccessPolicy(RemoteAccessPolicy value) { policy() = std::move(value); }

const RemoteAccessPolicy& remoteAccessPolicy() { return policy(); }

}  // namespace platform
