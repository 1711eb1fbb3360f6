#include "platform/http_server/listen_address.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::http_server {
namespace {

// Reads `errno` at the moment of the call, so call it before any cleanup, such as `close`, that
// may overwrite the value.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Clears the path for a new socket: nothing there, or a socket of this user that nothing listens on (left
// behind by an earlier run), which is removed. Anything else is refused: a file of another kind, another
// user's socket, or a socket a running service still answers on (a second instance must not take it over).
Result<void, std::string> removeStaleSocket(const std::string& path, const sockaddr_un& address) {
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) != 0) {
    if (errno == ENOENT) return {};
    return Failure{errnoText("cannot look at \"" + path + "\"")};
  }
  if (!S_ISSOCK(existing.st_mode)) return Failure{"\"" + path + "\" exists and is not a socket"};
  if (existing.st_uid != ::geteuid())
    return Failure{"\"" + path + "\" is a socket of another user (uid " + std::to_string(existing.st_uid) +
                   ")"};
  // Without blocking: a service whose backlog is full answers EAGAIN, and counts as running.
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return Failure{errnoText("socket")};
  const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int why = errno;
  ::close(probe);
  if (connected == 0) return Failure{"\"" + path + "\" is the socket of a service still running"};
  // Refused: no one listens. Any other answer (no permission, a full backlog) leaves the socket alone.
  if (why != ECONNREFUSED) {
    errno = why;
    return Failure{errnoText("cannot tell whether \"" + path + "\" is in use")};
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return Failure{errnoText("cannot remove the stale socket \"" + path + "\"")};
  return {};
}

Result<ListeningSocket, std::string> listenOnUnixSocket(const std::string& path, unsigned mode, int backlog) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return Failure{"the socket path \"" + path + "\" is empty or too long"};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (auto replaced = removeStaleSocket(path, address); !replaced) return Failure{replaced.error()};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{errnoText("socket")};
  // Until listen, a connection attempt is refused; the mode is set in between, on the socket file itself (a
  // link put at the path meanwhile is not followed).
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0 || ::listen(fd, backlog) != 0) {
    std::string error = errnoText("cannot listen on \"" + path + "\"");
    ::close(fd);
    return Failure{std::move(error)};
  }
  return ListeningSocket{fd, "unix:" + path};
}

std::string urlOf(const sockaddr_storage& bound) {
  char host[INET6_ADDRSTRLEN] = {};
  if (bound.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(bound);
    inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
    return "http://[" + std::string(host) + "]:" + std::to_string(ntohs(in6.sin6_port));
  }
  const auto& in4 = reinterpret_cast<const sockaddr_in&>(bound);
  inet_ntop(AF_INET, &in4.sin_addr, host, sizeof host);
  return "http://" + std::string(host) + ":" + std::to_string(ntohs(in4.sin_port));
}

Result<ListeningSocket, std::string> listenOnTcp(const ListenAddress& address, int backlog) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // An empty host is passed as null, which together with `AI_PASSIVE` means all local interfaces.
  if (int rc = ::getaddrinfo(address.host.empty() ? nullptr : address.host.c_str(), address.port.c_str(),
                             &hints, &found);
      rc != 0) {
    return Failure{"cannot resolve \"" + address.host + "\": " + gai_strerror(rc)};
  }
  // Stays the answer when no candidate gets as far as a socket; otherwise the last bind or listen
  // failure replaces it.
  std::string error = "no address to listen on";
  for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
    const int fd =
        ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, backlog) == 0) {
      // The address is read back from the socket because port 0 lets the kernel choose one, and
      // the URL must show the real port.
      sockaddr_storage bound{};
      socklen_t length = sizeof bound;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
      ::freeaddrinfo(found);
      return ListeningSocket{fd, urlOf(bound)};
    }
    error = errnoText("cannot listen on " + address.host + ":" + address.port);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return Failure{std::move(error)};
}

}  // namespace

Result<ListenAddress, std::string> ListenAddress::parse(std::string_view text) {
  ListenAddress address;
  if (text.starts_with("unix:") || text.starts_with("/") || text.starts_with(".")) {
    address.kind = Kind::unixSocket;
    address.path = std::string(text.starts_with("unix:") ? text.substr(5) : text);
    if (address.path.empty()) return Failure{"--listen \"unix:\" names no socket path"};
    return address;
  }
  // The last colon splits host from port, so "[::1]:8080" gives "[::1]" and "8080"; the brackets
  // are then stripped, leaving "::1".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos)
    return Failure{"--listen \"" + std::string(text) + "\" is not HOST:PORT or a socket path"};
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // At most five digits keeps `std::stoi` from overflowing or throwing; "65536" passes here and is
  // refused by the range check.
  const bool digits = !port.empty() && port.size() <= 5 &&
                      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoi(std::string(port)) > 65535)
    return Failure{"--listen \"" + std::string(text) + "\" has no port from 0 to 65535"};
  address.host = std::string(host);
  address.port = std::string(port);
  return address;
}

Result<ListeningSocket, std::string> listenOn(const ListenAddress& address, int backlog) {
  if (address.kind == ListenAddress::Kind::unixSocket)
    return listenOnUnixSocket(address.path, address.socketMode, backlog);
  return listenOnTcp(address, backlog);
}

}  // namespace platform::http_server
