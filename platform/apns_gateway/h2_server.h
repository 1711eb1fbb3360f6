#pragma once

// An HTTP/2 server over TLS (ALPN h2 only) on libnghttp2 and OpenSSL, for short requests answered at once:
// one thread runs every connection without blocking and calls the handler for each complete request.
//
// Bounds, as a public server has them: a cap on connections (one more is closed at accept), on concurrent
// streams and on the header list (SETTINGS, and a stream past the header list cuts its connection: that is
// how an HPACK bomb is taken), on control frames a second per connection (all but HEADERS and DATA), on the
// body kept per request, and a time for the TLS handshake. nghttp2's own flood guards stay on (queued PING
// and SETTINGS acknowledgements, SETTINGS entries, CONTINUATION frames, the rate of RST_STREAM frames a
// client may send: the rapid reset flood); each ends the connection that floods, never the process.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/result.h"
#include "platform/http_server/listen_address.h"

namespace platform::apns_gateway {

struct H2Request {
  std::uint64_t connection = 0;  // which connection it came on: a number no other connection of the run has
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // every field but the pseudo-headers, in order
  std::string body;                                          // the first maxBodyBytes of it
  std::size_t bodyBytes = 0;                                 // as received
};

struct H2Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct H2Limits {
  unsigned maxConnections = 1000;
  std::uint32_t maxConcurrentStreams = 1000;
  std::uint32_t maxHeaderListBytes = 8192;
  unsigned maxControlFramesPerSecond = 1000;
  std::size_t maxBodyBytes = 64 * 1024;
  std::chrono::milliseconds handshakeTimeout{10'000};
  std::chrono::seconds idleTimeout{3600};
  // nghttp2's rapid reset guard: RST_STREAM frames a client may send at once, and the rate they come back.
  std::uint64_t resetBurst = 1000;
  std::uint64_t resetsPerSecond = 33;
};

struct TlsFiles {
  std::string certificateChain;  // PEM
  std::string privateKey;        // PEM
};

// The HTTP/2 and TLS libraries the server runs on, as loaded: "nghttp2 1.52.0, OpenSSL 3.0.15 3 Sep 2024".
std::string h2LibraryVersions();

class H2Server {
 public:
  using Handler = std::function<H2Response(const H2Request&)>;
  // Told, on the server's thread, that the connection with this number is over.
  using ClosedHandler = std::function<void(std::uint64_t connection)>;

  // Listens at `address` and serves on a thread of its own until `stop`; `handle` and `closed` run on it.
  static Result<std::unique_ptr<H2Server>, std::string> start(const http_server::ListenAddress& address,
                                                              const TlsFiles& tls, H2Limits limits,
                                                              Handler handle, ClosedHandler closed = nullptr);
  ~H2Server();
  H2Server(const H2Server&) = delete;
  H2Server& operator=(const H2Server&) = delete;

  // How clients reach the server: "https://127.0.0.1:41234".
  const std::string& url() const;
  // Closes every connection and stops; called again it does nothing more.
  void stop();

  struct Impl;

 private:
  explicit H2Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::apns_gateway
