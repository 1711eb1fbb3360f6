#include "platform/http_server/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/foundation/json.h"
#include "tests/support/http_client.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using testing_support::httpCall;
using testing_support::httpGet;
using testing_support::httpPostJson;

// A gate the handler waits at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void waitForWaiting(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

// A server whose routes are: /inline (answered on the network thread), /echo (the body back, from a worker),
// /gate (waits at the gate, then answers) and nothing else.
class HttpServerTest : public ::testing::Test {
 protected:
  void start(ServerLimits limits, ListenAddress address = {ListenAddress::Kind::tcp, "127.0.0.1", "0", ""}) {
    auto started = Server::start(
        address, limits,
        [](std::string_view, std::string_view path) {
          if (path == "/inline") return RouteInfo{"/inline", 0, false};
          return RouteInfo{std::string(path), 64, true};
        },
        [this](const Request& request) {
          if (request.path == "/gate") gate_.pass();
          Response response;
          response.contentType = "text/plain";
          response.body = request.path == "/echo" ? request.body : request.method + " " + request.path;
          return response;
        },
        [this] { ++warmed_; }, "test_");
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started).value();
  }
  void TearDown() override {
    gate_.open();
    if (server_) server_->stop();
  }
  std::string url(const std::string& path) const { return server_->url() + path; }
  std::uint16_t port() const { return static_cast<std::uint16_t>(std::stoi(server_->url().substr(17))); }

  Gate gate_;
  std::atomic<int> warmed_{0};
  std::unique_ptr<Server> server_;
};

// A raw connection for what a well-behaved client would never do.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawConnection() { close(fd_); }
  bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
  // Everything until the server closes (or 5 s pass).
  std::string readAll() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fd_ = -1;
};

TEST_F(HttpServerTest, AnswersOnTheNetworkThreadAndOnWorkersAfterWarmingEachWorker) {
  ServerLimits limits;
  limits.workers = 3;
  start(limits);
  EXPECT_EQ(warmed_, 3);
  const auto inlineReply = httpGet(url("/inline?x=1"));
  EXPECT_EQ(inlineReply.status, 200);
  EXPECT_EQ(inlineReply.body, "GET /inline");
  const auto echo = httpPostJson(url("/echo"), R"({"a":1})");
  EXPECT_EQ(echo.status, 200);
  EXPECT_EQ(echo.contentType, "text/plain");
  EXPECT_EQ(echo.body, R"({"a":1})");
}

TEST_F(HttpServerTest, CapsAnswerWithJsonErrors) {
  start({});
  struct Case {
    testing_support::HttpCall call;
    long status;
    std::string key;
  };
  const Case cases[] = {
      {{"GET", url("/inline?q=" + std::string(5000, 'a'))}, 414, "url"},
      {{"GET", url("/inline"), "", {"X-Big: " + std::string(9000, 'b')}}, 431, "headers"},
      {{"POST", url("/echo"), std::string(65, 'c'), {"Content-Type: text/plain"}}, 413, "body"},
      // No declared length: the cap is found while reading.
      {{"POST", url("/echo"), std::string(1000, 'd'), {"Transfer-Encoding: chunked"}}, 413, "body"},
  };
  for (const Case& c : cases) {
    const auto reply = httpCall(c.call);
    EXPECT_EQ(reply.status, c.status) << c.call.url.substr(0, 60) << " " << reply.error;
    const auto json = parseJson(reply.body);
    ASSERT_TRUE(json && json->is_object()) << reply.body;
    EXPECT_EQ((*json)["key"], c.key);
    EXPECT_TRUE((*json)["error"].is_string());
  }
  // A body of exactly the cap passes.
  EXPECT_EQ(httpCall({"POST", url("/echo"), std::string(64, 'e')}).status, 200);
}

TEST_F(HttpServerTest, AFullQueueGets503AndAPassedDeadline504) {
  ServerLimits limits;
  limits.workers = 1;
  limits.queueCapacity = 1;
  limits.deadline = 400ms;
  start(limits);
  auto running = std::async(std::launch::async, [&] { return httpPostJson(url("/gate"), "{}"); });
  gate_.waitForWaiting(1);
  auto queued = std::async(std::launch::async, [&] { return httpPostJson(url("/echo"), "{}"); });
  std::this_thread::sleep_for(100ms);  // the second request reaches the queue
  const auto refused = httpPostJson(url("/echo"), "{}");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body.find("\"key\":\"queue\""), std::string::npos) << refused.body;
  // The worker is held past the deadline: both waiting requests get 504 on time, not when it is free.
  const auto first = running.get();
  const auto second = queued.get();
  EXPECT_EQ(first.status, 504);
  EXPECT_EQ(second.status, 504);
  EXPECT_NE(first.body.find("\"key\":\"deadline\""), std::string::npos);
  gate_.open();
  // The worker finishes the held request and drops the expired one still in the queue (it holds the queue's
  // one place until then); after that it serves the next request.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(httpPostJson(url("/echo"), "{}").status, 200);
  const std::string metrics = server_->metricsText();
  EXPECT_NE(metrics.find("test_requests_rejected_total{reason=\"queue_full\"} 1"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("test_requests_rejected_total{reason=\"deadline\"} 2"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("test_requests_total{route=\"/echo\",status=\"200\"} 1"), std::string::npos);
  EXPECT_NE(metrics.find("test_request_duration_seconds_count{route=\"/gate\"} 1"), std::string::npos);
  EXPECT_NE(metrics.find("test_requests_in_flight "), std::string::npos);
}

TEST_F(HttpServerTest, SlowClientsAreCutOffWithoutHoldingTheWorker) {
  ServerLimits limits;
  limits.workers = 1;
  limits.readTimeout = 500ms;
  limits.idleTimeoutSeconds = 1;
  start(limits);
  // A body that trickles in: cut at the read timeout although bytes keep coming.
  RawConnection trickle(port());
  ASSERT_TRUE(trickle.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n"));
  // A connection that says nothing: closed at the idle timeout.
  RawConnection silent(port());
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  for (int i = 0; i < 40 && !cut; ++i) {
    std::this_thread::sleep_for(50ms);
    cut = !trickle.send("x");
    // Meanwhile the only worker serves others at once.
    if (i == 2) {
      EXPECT_EQ(httpPostJson(url("/echo"), "{}").status, 200);
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1900ms);
  EXPECT_EQ(trickle.readAll().find("200"), std::string::npos);
  EXPECT_EQ(silent.readAll(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - began, 4s);
}

TEST_F(HttpServerTest, StopFinishesRequestsInFlightAndThenRefusesConnections) {
  ServerLimits limits;
  limits.workers = 1;
  limits.drainTimeout = 5s;
  start(limits);
  auto inFlight = std::async(std::launch::async, [&] { return httpPostJson(url("/gate"), "{}"); });
  gate_.waitForWaiting(1);
  const std::string address = url("/inline");
  auto stopping = std::async(std::launch::async, [&] { server_->stop(); });
  std::this_thread::sleep_for(200ms);
  EXPECT_NE(httpGet(address).error, "");  // no longer accepting
  gate_.open();
  EXPECT_EQ(inFlight.get().status, 200);
  stopping.get();
}

TEST_F(HttpServerTest, StopAnswers503WhenTheDrainTimeoutPasses) {
  ServerLimits limits;
  limits.workers = 1;
  limits.drainTimeout = 200ms;
  start(limits);
  auto inFlight = std::async(std::launch::async, [&] { return httpPostJson(url("/gate"), "{}"); });
  gate_.waitForWaiting(1);
  auto stopping = std::async(std::launch::async, [&] { server_->stop(); });
  const auto reply = inFlight.get();
  EXPECT_EQ(reply.status, 503);
  EXPECT_NE(reply.body.find("shutting down"), std::string::npos);
  gate_.open();  // the worker's late answer is dropped; stop waits for the worker
  stopping.get();
}

TEST_F(HttpServerTest, ListensOnAUnixSocket) {
  testing_support::TempDir dir;
  const std::string path = (dir / "render.sock").string();
  start({}, {ListenAddress::Kind::unixSocket, "", "", path});
  EXPECT_EQ(server_->url(), "unix:" + path);
  testing_support::HttpCall call{"POST", "http://localhost/echo", "hello", {}, path};
  const auto reply = httpCall(call);
  EXPECT_EQ(reply.status, 200) << reply.error;
  EXPECT_EQ(reply.body, "hello");
  server_->stop();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ListenAddressTest, ParsesHostPortAndSocketPaths) {
  struct Case {
    std::string text;
    bool ok;
    ListenAddress::Kind kind;
    std::string hostOrPath, port;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true, ListenAddress::Kind::tcp, "127.0.0.1", "8080"},
      {"[::1]:0", true, ListenAddress::Kind::tcp, "::1", "0"},
      {"localhost:65535", true, ListenAddress::Kind::tcp, "localhost", "65535"},
      {":9000", true, ListenAddress::Kind::tcp, "", "9000"},
      {"unix:/run/w.sock", true, ListenAddress::Kind::unixSocket, "/run/w.sock", ""},
      {"./w.sock", true, ListenAddress::Kind::unixSocket, "./w.sock", ""},
      {"127.0.0.1", false, {}, "", ""},
      {"127.0.0.1:65536", false, {}, "", ""},
      {"127.0.0.1:http", false, {}, "", ""},
      {"unix:", false, {}, "", ""},
  };
  for (const Case& c : cases) {
    auto parsed = ListenAddress::parse(c.text);
    ASSERT_EQ(parsed.ok(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(parsed->kind, c.kind) << c.text;
    EXPECT_EQ(c.kind == ListenAddress::Kind::tcp ? parsed->host : parsed->path, c.hostOrPath) << c.text;
    EXPECT_EQ(parsed->port, c.port) << c.text;
  }
}

TEST(ListenAddressTest, ASocketPathHoldingAnotherFileIsLeftAlone) {
  testing_support::TempDir dir;
  const auto path = dir / "not-a-socket";
  std::ofstream(path) << "keep me";
  auto socket = listenOn({ListenAddress::Kind::unixSocket, "", "", path.string()}, 1);
  EXPECT_FALSE(socket);
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Whether the socket at `path` takes a connection from the calling process.
bool connects(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

TEST(ListenAddressTest, ASocketIsTheOwnersAloneWhateverTheUmaskUnlessToldOtherwise) {
  testing_support::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // the folder lets everyone through: the socket's own mode decides
  const mode_t saved = ::umask(002);
  for (const unsigned mode : {0600u, 0666u}) {
    const std::string path = (dir / ("s" + std::to_string(mode) + ".sock")).string();
    ListenAddress address{ListenAddress::Kind::unixSocket, "", "", path};
    address.socketMode = mode;
    auto socket = listenOn(address, 4);
    ASSERT_TRUE(socket) << socket.error();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, mode);
    EXPECT_TRUE(connects(path));
    if (testing_support::canActAsOtherUser()) {
      EXPECT_EQ(testing_support::asOtherUser([&] { return connects(path); }), mode == 0666u)
          << std::oct << mode;
    }
    ::close(socket->fd);
  }
  ::umask(saved);
}

}  // namespace
}  // namespace platform::http
