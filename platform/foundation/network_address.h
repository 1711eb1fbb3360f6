#pragma once

#include <string>
#include <vector>

struct sockaddr;

namespace platform {

// Whether an address is one anybody on the internet could reach: not loopback, private (RFC 1918, unique
// local), shared (carrier-grade NAT), link-local, multicast, unspecified, broadcast or reserved. IPv4 inside
// IPv6 (mapped, NAT64, 6to4) is judged by the IPv4 address it carries. Anything that is not IPv4 or IPv6 is
// not public.
bool isPublicAddress(const sockaddr* address);
// The same for an address in text ("10.0.0.1", "::ffff:127.0.0.1"); false for text that is no address.
bool isPublicAddress(const std::string& text);

// Which servers a whole-resource read may reach. The default reaches any; a service that reads addresses its
// clients name (the render service's covers) allows only public addresses, so that it cannot be used to reach
// the machine's own network, with `allowedHosts` as exceptions (a host name as the URL spells it, or a
// literal address). The address is checked as the connection is opened, after DNS and on every redirect.
struct RemoteAccessPolicy {
  bool allowFileURLs = true;
  bool publicAddressesOnly = false;
  std::vector<std::string> allowedHosts;
  std::string extraTrustedRoots;  // PEM roots trusted for https beside the system's (readTrustedRoots)
  // The HTTP proxy reads go through ("http://host:port"); empty: none, whatever the environment says. With
  // public addresses only, each target (and each redirect's) is resolved here, its address checked, and the
  // proxy asked to tunnel to that address.
  std::string proxy;
};
// Replaces the process-wide policy; set it before any read starts.
void setRemoteAccessPolicy(RemoteAccessPolicy policy);
const RemoteAccessPolicy& remoteAccessPolicy();

}  // namespace platform
