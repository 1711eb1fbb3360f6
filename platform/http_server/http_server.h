#pragma once

// An HTTP/1.1 server on libmicrohttpd for services whose answers take real work: one network thread reads
// requests and writes answers, a bounded pool of workers computes them.
//
// How a request is handled, in order:
// 0. Framing: every connection passes a gate (`framing_gate.h`) that reads the client's bytes as RFC 9112
//    frames requests, strictly, before the library parses them; a malformed request is answered 400 (413
//    for a chunk past the route's cap) and its connection closed.
// 1. Headers read: the route is classified from the method and path; a URL, headers or declared body over
//    the caps are answered at once (414, 431, 413).
// 2. Body read on the network thread into memory, up to the route's cap (413 past it); a client that takes
//    longer than the read timeout for the whole request (headers included, counted from the accept or the
//    previous answer) is disconnected. Slow clients therefore hold a connection slot, never a worker, and
//    one client address holds at most `maxConnectionsPerClient` of them.
// 3. Dispatch: cheap routes are answered on the network thread; the others go to the worker queue, or get
//    503 when it is full, when their client holds its share of it, or when the answers not yet read by their
//    clients hold too many bytes. Workers take the clients' requests in turn, at most a share of them per
//    client. The request's deadline runs from its first byte.
// 4. Answer: the worker's response, or 504 when the deadline passes first (the worker's late result is then
//    dropped). Every answer is logged as one JSON line and counted in the metrics.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/result.h"
#include "platform/http_server/listen_address.h"

namespace platform::http_server {

struct Request {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::string contentType;                                 // the header's value, as sent
  std::string ifNoneMatch;                                 // the header's value, as sent
  std::string body;
  std::string client;  // the address the request counts for (see `ServerLimits::trustedProxies`)
  // When the answer is 504 whatever the handler does: work that takes steps checks it between them and
  // stops, so a late request frees its worker instead of computing an answer no one receives.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

  bool pastDeadline() const { return std::chrono::steady_clock::now() >= deadline; }

  // The first value of the query parameter `name`; none when it is absent.
  std::optional<std::string> queryValue(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Extra fields of the request's access log line (never sent), e.g. why a cover was not drawn.
  std::vector<std::pair<std::string, std::string>> logFields;

  // `{"error": message, "key": key}` with `status`: what every refusal of ours looks like.
  static Response error(int status, const std::string& message, const std::string& key);
};

// How the server treats the requests of one route; decided from the request line before the body is read.
struct RouteInfo {
  std::string label = "other";  // the route in metrics
  std::size_t maxBodyBytes = 0;
  bool onWorker = true;  // false: answered on the network thread (cheap answers that must not queue)
};

struct ServerLimits {
  std::size_t maxUrlBytes = 4096;     // path and query
  std::size_t maxHeaderBytes = 8192;  // names and values of all header fields
  unsigned workers = 2;
  std::size_t queueCapacity = 32;
  std::chrono::milliseconds deadline{10'000};  // from the first byte to the answer
  std::chrono::milliseconds readTimeout{
      10'000};                       // from the accept (or the last answer) to the end of the body
  unsigned idleTimeoutSeconds = 30;  // a connection with no traffic is closed
  unsigned maxConnections = 4096;
  unsigned maxConnectionsPerClient = 128;  // per client address; 0: no cap
  // Of the workers and of the queue, what one client address may hold at once (0: half, at least 1); past
  // its share of the queue a client gets 503 while others are still served.
  unsigned maxWorkersPerClient = 0;
  std::size_t maxQueuedPerClient = 0;
  // Peers (canonical addresses, "unix" for the Unix socket) whose X-Forwarded-For names the client: the
  // load balancers in front. No other peer's X-Forwarded-For is read.
  std::vector<std::string> trustedProxies;
  std::size_t maxWaitingAnswerBytes = std::size_t{64} << 20;  // answers not yet sent; 503 beyond
  std::chrono::milliseconds drainTimeout{10'000};             // how long `stop` waits for requests in flight
};

class Server {
 public:
  using Classifier = std::function<RouteInfo(std::string_view method, std::string_view path)>;
  using Handler = std::function<Response(const Request&)>;

  // Listens at `address` and serves until `stop`. `warmUp` runs once on each worker before it takes a request
  // (the worker's fonts, layouts and calendars are made there, not on the first request); `start` returns
  // when every worker is warm. `metricsPrefix` starts every metric's name ("widget_host_http_").
  static Result<std::unique_ptr<Server>, std::string> start(const ListenAddress& address, ServerLimits limits,
                                                            Classifier classify, Handler handle,
                                                            std::function<void()> warmUp,
                                                            std::string metricsPrefix);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // How clients reach the server: "http://127.0.0.1:41234" or "unix:/path".
  const std::string& url() const;
  // The metrics in the Prometheus text format.
  std::string metricsText() const;
  // Stops accepting connections, lets the requests in flight finish for up to the drain timeout, answers the
  // rest with 503 and closes. Called again, or by the destructor, it does nothing more.
  void stop();

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http_server
