#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// What the test server does with a request for one path.
struct HttpResponse {
  enum class Behaviour {
    answer,             // the response as described
    neverAnswer,        // reads the request, then keeps the connection open and silent until the server stops
    holdUntilReleased,  // waits for `release(path)`, then answers
    closeWithoutAnswer,  // reads the request and closes the connection
    dropMidBody,         // sends the headers and half of the body, then closes the connection
    stallMidBody,        // sends the headers and half of the body, then stays silent until the server stops
  };
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When larger than `body`: zero bytes follow the body up to this many bytes (large bodies without memory).
  std::uint64_t size = 0;
  bool chunked = false;  // Transfer-Encoding: chunked instead of Content-Length
  Behaviour behaviour = Behaviour::answer;

  static HttpResponse ok(std::string body, std::string contentType = "application/octet-stream");
  static HttpResponse redirect(const std::string& location, int status = 302);
};

// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port, for tests: one thread per connection, one
// request per connection. Unknown paths get 404. Stops and closes every connection at destruction.
class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void route(const std::string& path, HttpResponse response);
  // "http://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  std::uint16_t port() const { return port_; }
  // How many requests for `path` have arrived so far.
  int hits(const std::string& path) const;
  // Blocks until `count` requests for `path` have arrived.
  void waitForHits(const std::string& path, int count) const;
  // Lets held requests for `path` (and later ones) be answered.
  void release(const std::string& path);

 private:
  void acceptLoop();
  void serve(int fd);
  void respond(int fd, const HttpResponse& response);

  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, HttpResponse> routes_;
  std::map<std::string, int> hits_;
  std::set<std::string> released_;
  std::set<int> openConnections_;
  std::vector<std::thread> connectionThreads_;
  bool stopping_ = false;
};

}  // namespace testing_support
