#include "platform/http_server/request_head.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/http_server/client_address.h"

namespace platform::http_server {

std::string peerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "";
  char host[INET6_ADDRSTRLEN] = {};
  switch (info->client_addr->sa_family) {
    case AF_INET:
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, host,
                sizeof host);
      return host;
    case AF_INET6:
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, host,
                sizeof host);
      return host;
    case AF_UNIX:
      return "unix";
    default:
      return "";
  }
}

HeadSizes readHead(MHD_Connection* connection, const std::string& peer,
                   const std::vector<std::string>& trustedProxies, Request& request) {
  HeadSizes sizes;
  sizes.urlBytes = request.path.size();
  // With their sizes: a value decoded from "%00" holds a NUL, which the handler must see to refuse.
  MHD_get_connection_values_n(
      connection, MHD_GET_ARGUMENT_KIND,
      [](void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
         std::size_t valueSize) -> MHD_Result {
        static_cast<Request*>(cls)->query.emplace_back(std::string(key, keySize),
                                                       value ? std::string(value, valueSize) : "");
        return MHD_YES;
      },
      &request);
  for (const auto& [key, value] : request.query) sizes.urlBytes += key.size() + value.size() + 2;
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        *static_cast<std::size_t*>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
        return MHD_YES;
      },
      &sizes.headerBytes);
  std::vector<std::string> forwardedFor;
  if (!trustedProxies.empty()) {
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
          if (strcasecmp(key, "X-Forwarded-For") == 0 && value)
            static_cast<std::vector<std::string>*>(cls)->emplace_back(value);
          return MHD_YES;
        },
        &forwardedFor);
  }
  request.client = clientAddress(peer, forwardedFor, trustedProxies);
  if (const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Type"))
    request.contentType = type;
  if (const char* tags = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match"))
    request.ifNoneMatch = tags;
  return sizes;
}

}  // namespace platform::http_server
