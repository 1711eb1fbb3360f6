#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/http_server/http_server.h"

struct MHD_Connection;

namespace platform::http_server {

// The sizes of a request's head that the URL and header caps compare.
struct HeadSizes {
  std::size_t urlBytes = 0;     // the path and every query name and value, decoded
  std::size_t headerBytes = 0;  // every header's name and value, with their separators
};

// The client's address as the connection shows it: an IPv4 or IPv6 address, "unix", or empty.
std::string peerOf(MHD_Connection* connection);

// Reads what the server library parsed of a request's head into `request` (its query, the client behind the
// trusted proxies, Content-Type, If-None-Match) and measures it; `request.path` is set already.
HeadSizes readHead(MHD_Connection* connection, const std::string& peer,
                   const std::vector<std::string>& trustedProxies, Request& request);

}  // namespace platform::http_server
