#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/result.h"

namespace platform::http_server {

// Where a server listens: a TCP host and port ("127.0.0.1:8080", "[::1]:0", "localhost:8080"; port 0 picks
// a free one) or a Unix socket path ("unix:/run/x.sock", or any text that starts with "/" or ".").
struct ListenAddress {
  enum class Kind { tcp, unixSocket };
  Kind kind = Kind::tcp;
  std::string host;  // tcp
  std::string port;  // tcp, digits
  std::string path;  // unix socket
  // The socket file's permission bits, whatever the umask: whoever can write the socket can send requests.
  unsigned socketMode = 0600;

  static Result<ListenAddress, std::string> parse(std::string_view text);
};

// A socket bound and listening at `address`, and the address as clients reach it ("http://127.0.0.1:41234"
// with the port the system chose, or "unix:/run/x.sock"). A stale Unix socket (this user's, nothing
// listening) is replaced; anything else at the path (another file, another user's socket, a socket in use) is
// left alone and refused with one line. A Unix socket takes `socketMode` before it listens, so that no one
// connects while it still has the umask's mode.
struct ListeningSocket {
  int fd = -1;
  std::string url;
};
Result<ListeningSocket, std::string> listenOn(const ListenAddress& address, int backlog);

}  // namespace platform::http_server
