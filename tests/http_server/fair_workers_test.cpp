#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/http_server/client_address.h"
#include "platform/http_server/http_server.h"
#include "tests/support/http_client.h"
#include "tests/support/server_probes.h"

namespace platform::http_server {
namespace {

using namespace std::chrono_literals;
using testing_support::Gate;
using testing_support::HttpCall;
using testing_support::httpCall;
using testing_support::metricValue;

// A request sent from `source` (any 127.0.0.0/8 address is this host), read until the server closes.
std::future<std::string> requestFrom(const char* source, std::uint16_t port, const std::string& request) {
  return std::async(std::launch::async, [source, port, request] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string reply;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      char buffer[4096];
      ssize_t n;
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
  });
}

// /gate waits at the gate, /steps works in small steps until its deadline (or 30 s), /echo answers at once.
class FairWorkersTest : public ::testing::Test {
 protected:
  void start(ServerLimits limits) {
    auto started = Server::start(
        {ListenAddress::Kind::tcp, "127.0.0.1", "0", ""}, limits,
        [](std::string_view, std::string_view path) {
          return RouteInfo{std::string(path), 64, true};
        },
        [this](const Request& request) {
          if (request.path == "/gate") gate_.pass();
          if (request.path == "/steps") {
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!request.pastDeadline() && std::chrono::steady_clock::now() < until)
              std::this_thread::yield();
          }
          Response response;
          response.contentType = "text/plain";
          response.body = request.client;
          return response;
        },
        nullptr, "test_");
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started).value();
  }
  void TearDown() override {
    gate_.open();
    if (server_) server_->stop();
  }
  std::string url(const std::string& path) const { return server_->url() + path; }
  std::uint16_t port() const { return testing_support::portOf(server_->url()); }

  Gate gate_;
  std::unique_ptr<Server> server_;
};

TEST_F(FairWorkersTest, OneAddressHoldingManySlowRequestsCannotStarveAnother) {
  ServerLimits limits;
  limits.workers = 2;
  limits.queueCapacity = 8;  // so one address may hold 1 worker and 4 places
  start(limits);
  std::vector<std::future<std::string>> held;
  for (int i = 0; i < 8; ++i)
    held.push_back(requestFrom("127.0.0.2", port(),
                               "POST /gate HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
                               "Connection: close\r\n\r\n{}"));
  ASSERT_TRUE(gate_.waitForWaiting(1));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (metricValue(server_->metricsText(), "test_requests_rejected_total{reason=\"client_share\"}") < 3 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  // The other address is served at once, from the worker the first one may not take.
  HttpCall bystander("POST", url("/echo"), "{}");
  bystander.timeout = 5s;
  const auto reply = httpCall(bystander);
  EXPECT_EQ(reply.status, 200) << reply.error << reply.body;
  EXPECT_EQ(reply.body, "127.0.0.1");
  EXPECT_EQ(gate_.waiting(), 1);  // the first address never had a second worker
  gate_.open();
  int served = 0, refused = 0;
  for (auto& one : held) {
    const std::string answer = one.get();
    served += answer.starts_with("HTTP/1.1 200") && answer.ends_with("127.0.0.2");
    refused += answer.starts_with("HTTP/1.1 503") && answer.find("\"key\":\"client\"") != std::string::npos;
  }
  EXPECT_EQ(served, 5);
  EXPECT_EQ(refused, 3);
}

TEST_F(FairWorkersTest, OnlyATrustedProxyNamesTheClient) {
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "not trusted");
    gate_.close();
    ServerLimits limits;
    limits.workers = 2;
    limits.maxQueuedPerClient = 1;
    if (trusted) limits.trustedProxies = {"127.0.0.1"};
    start(limits);
    // Two requests of one client through the proxy: one on a worker, one waiting.
    auto call = [&](const std::string& path, const std::string& forwarded) {
      HttpCall one("POST", url(path), "{}", {"X-Forwarded-For: " + forwarded + ", 127.0.0.1"});
      one.timeout = 20s;
      return std::async(std::launch::async, [one] { return httpCall(one); });
    };
    auto first = call("/gate", "203.0.113.7");
    ASSERT_TRUE(gate_.waitForWaiting(1));
    auto second = call("/gate", "203.0.113.7");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (server_->metricsText().find("test_requests_in_flight 2") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    // Another client behind the same proxy: its own share when the proxy is trusted, else the same one.
    HttpCall other("POST", url("/echo"), "{}", {"X-Forwarded-For: 198.51.100.9"});
    other.timeout = 5s;
    const auto reply = httpCall(other);
    EXPECT_EQ(reply.status, trusted ? 200 : 503) << reply.body;
    EXPECT_EQ(reply.body.find("\"key\":\"client\"") != std::string::npos, !trusted) << reply.body;
    if (trusted) {
      EXPECT_EQ(reply.body, "198.51.100.9");
    }
    gate_.open();
    EXPECT_EQ(first.get().body, trusted ? "203.0.113.7" : "127.0.0.1");
    second.get();
    server_->stop();
    server_.reset();
  }
}

TEST_F(FairWorkersTest, ARequestPastItsDeadlineFreesItsWorker) {
  ServerLimits limits;
  limits.workers = 1;
  limits.deadline = 300ms;
  start(limits);
  EXPECT_EQ(httpCall(HttpCall("POST", url("/steps"), "{}")).status, 504);
  // Without the deadline the only worker would hold on for 30 s; the bound is far below that, not a figure.
  HttpCall next("POST", url("/echo"), "{}");
  next.timeout = 10s;
  EXPECT_EQ(httpCall(next).status, 200);
}

TEST(ClientAddressTest, OnlyATrustedPeersForwardedForIsRead) {
  struct Case {
    std::string peer;
    std::vector<std::string> forwardedFor;
    std::vector<std::string> trusted;
    std::string client;
  };
  const std::vector<std::string> proxy = {"10.0.0.1"};
  const Case cases[] = {
      {"192.0.2.1", {"203.0.113.7"}, proxy, "192.0.2.1"},  // not a proxy: its own client
      {"192.0.2.1", {"203.0.113.7"}, {}, "192.0.2.1"},
      {"10.0.0.1", {}, proxy, "10.0.0.1"},
      {"10.0.0.1", {"203.0.113.7"}, proxy, "203.0.113.7"},
      {"10.0.0.1", {" 1.1.1.1 ,\t203.0.113.7 "}, proxy, "203.0.113.7"},  // the right-most: the proxy's own
      {"10.0.0.1", {"1.1.1.1", "203.0.113.7"}, proxy, "203.0.113.7"},    // header lines in order
      {"10.0.0.1", {"203.0.113.7, 10.0.0.2"}, {"10.0.0.1", "10.0.0.2"}, "203.0.113.7"},
      {"10.0.0.1", {"10.0.0.1"}, proxy, "10.0.0.1"},
      {"10.0.0.1", {"junk, 203.0.113.7"}, proxy, "203.0.113.7"},
      {"10.0.0.1", {"203.0.113.7, junk"}, proxy, "10.0.0.1"},  // the proxy added no address
      {"10.0.0.1", {"2001:DB8:0:0::1"}, proxy, "2001:db8::1"},
      {"10.0.0.1", {"203.0.113.7:4444"}, proxy, "10.0.0.1"},
      {"unix", {"203.0.113.7"}, {"unix"}, "203.0.113.7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clientAddress(c.peer, c.forwardedFor, c.trusted), c.client)
        << c.peer << " " << (c.forwardedFor.empty() ? "" : c.forwardedFor.back());
  }
  EXPECT_EQ(canonicalAddress("0:0::1"), "::1");
  EXPECT_EQ(canonicalAddress("localhost"), std::nullopt);
}

}  // namespace
}  // namespace platform::http_server
