#include "platform/http_server/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/foundation/json.h"
#include "tests/support/http_client.h"
#include "tests/support/other_user.h"
#include "tests/support/server_probes.h"
#include "tests/support/temp_dir.h"

namespace platform::http_server {
namespace {

using namespace std::chrono_literals;
using testing_support::Gate;
using testing_support::httpCall;
using testing_support::httpGet;
using testing_support::httpPostJson;
using testing_support::metricValue;

// A server whose routes are: /inline (answered on the network thread), /echo (the body back, from a worker),
// /gate (waits at the gate, then answers), /big (16 MB), /throw (the handler throws) and nothing else.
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
          if (request.path == "/throw") throw std::runtime_error("no face measures this text");
          Response response;
          response.contentType = "text/plain";
          response.body = request.path == "/echo" ? request.body : request.method + " " + request.path;
          if (request.path == "/big") response.body.assign(std::size_t{16} << 20, 'x');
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
  std::uint16_t port() const { return testing_support::portOf(server_->url()); }

  Gate gate_;
  std::atomic<int> warmed_{0};
  std::unique_ptr<Server> server_;
};

// A raw connection for what a well-behaved client would never do.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port, int receiveBuffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, so the window the server may fill stays small.
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  // Closes with a reset instead of an orderly end.
  void reset() {
    linger abort{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd_);
    fd_ = -1;
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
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

// Polls `done` every 20 ms for up to `limit`; whether it came true.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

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
  ASSERT_TRUE(gate_.waitForWaiting(1));
  auto queued = std::async(std::launch::async, [&] { return httpPostJson(url("/echo"), "{}"); });
  ASSERT_TRUE(eventually([&] { return metricValue(server_->metricsText(), "test_requests_queued") == 1; }))
      << server_->metricsText();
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
  ASSERT_TRUE(eventually([&] { return metricValue(server_->metricsText(), "test_requests_queued") == 0; }))
      << server_->metricsText();
  EXPECT_EQ(httpPostJson(url("/echo"), "{}").status, 200);
  const std::string metrics = server_->metricsText();
  EXPECT_NE(metrics.find("test_requests_rejected_total{reason=\"queue_full\"} 1"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("test_requests_rejected_total{reason=\"deadline\"} 2"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("test_requests_total{route=\"/echo\",status=\"200\"} 1"), std::string::npos);
  EXPECT_NE(metrics.find("test_request_duration_seconds_count{route=\"/gate\"} 1"), std::string::npos);
  EXPECT_NE(metrics.find("test_requests_in_flight "), std::string::npos);
  // Bucket bounds as written, not as the nearest doubles print at full precision.
  EXPECT_NE(metrics.find("test_request_duration_seconds_bucket{route=\"/gate\",le=\"0.1\"} "),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find(",le=\"0.0025\"} "), std::string::npos);
}

TEST_F(HttpServerTest, EveryConnectionMustDeliverItsRequestWithinTheReadTimeout) {
  ServerLimits limits;
  limits.workers = 1;
  // Long enough that the normal request below is whole within it on a loaded machine (sanitizers, a parallel
  // suite), short enough to keep the test brief.
  limits.readTimeout = 1500ms;
  limits.idleTimeoutSeconds = 60;  // not what closes them
  start(limits);
  // A body that trickles in, headers that trickle in, a connection that says nothing, and one kept alive
  // after its answer that asks nothing more: each is cut once the read timeout has passed since its accept
  // (or its last answer), although bytes keep coming.
  RawConnection body(port());
  ASSERT_TRUE(body.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n"));
  RawConnection headers(port());
  ASSERT_TRUE(headers.send("GET /inline HTTP/1.1\r\n"));
  RawConnection silent(port());
  RawConnection keptAlive(port());
  ASSERT_TRUE(keptAlive.send("GET /inline HTTP/1.1\r\nHost: x\r\n\r\n"));
  const auto began = std::chrono::steady_clock::now();
  bool bodyCut = false;
  bool headersCut = false;
  for (int i = 0; i < 300 && !(bodyCut && headersCut); ++i) {
    std::this_thread::sleep_for(50ms);
    bodyCut = bodyCut || !body.send("x");
    headersCut = headersCut || !headers.send("X-Slow: 1\r\n");
    // Meanwhile the only worker serves others at once.
    if (i == 2) {
      EXPECT_EQ(httpPostJson(url("/echo"), "{}").status, 200);
    }
  }
  EXPECT_TRUE(bodyCut && headersCut);
  EXPECT_EQ(body.readAll().find("200"), std::string::npos);
  EXPECT_EQ(headers.readAll(), "");
  EXPECT_EQ(silent.readAll(), "");
  const std::string answered = keptAlive.readAll();
  EXPECT_EQ(answered.rfind("HTTP/1.1 200", 0), 0u) << answered;
  // Far below the 60 s idle timeout; the sweep looks every 50 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 12s);
  // The sweep counts each cut as it makes it: the counts are awaited, not read at one instant.
  EXPECT_TRUE(eventually([&] {
    const std::string metrics = server_->metricsText();
    return metricValue(metrics, "test_connections_cut_total{reason=\"slow_request\"}") == 1 &&
           metricValue(metrics, "test_connections_cut_total{reason=\"no_request\"}") == 3;
  })) << server_->metricsText();
}

// The read timeout runs from the accept however the request is paced: headers that complete late do not
// start it again, so a body that then trickles in is cut at the same time a trickle of headers would be.
TEST_F(HttpServerTest, TheReadTimeoutIsNotRestartedWhenTheHeadersAreComplete) {
  ServerLimits limits;
  limits.workers = 1;
  limits.readTimeout = 3s;
  limits.idleTimeoutSeconds = 60;
  start(limits);
  RawConnection late(port());
  const auto accepted = std::chrono::steady_clock::now();
  ASSERT_TRUE(late.send("POST /echo HTTP/1.1\r\n"));
  // Headers trickle in for two thirds of the timeout, then the body does.
  while (std::chrono::steady_clock::now() - accepted < 2s) {
    ASSERT_TRUE(late.send("X-Slow: 1\r\n"));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(late.send("Host: x\r\nContent-Length: 40\r\n\r\n"));
  // A byte every 100 ms: the 40 would be whole only 6 s after the accept.
  bool cut = false;
  while (!cut && std::chrono::steady_clock::now() - accepted < 20s) {
    std::this_thread::sleep_for(100ms);
    cut = !late.send("x");
  }
  ASSERT_TRUE(cut);
  // Cut about 3 s after the accept; a timeout started again with the last header would cut after 5 s.
  EXPECT_LT(std::chrono::steady_clock::now() - accepted, 4500ms);
  EXPECT_TRUE(eventually([&] {
    return metricValue(server_->metricsText(), "test_connections_cut_total{reason=\"slow_request\"}") == 1;
  })) << server_->metricsText();
}

// A handler that throws answers 500 for its own request; the worker goes on serving the next ones.
TEST_F(HttpServerTest, AHandlerThatThrowsAnswers500AndTheWorkerKeepsServing) {
  ServerLimits limits;
  limits.workers = 1;
  start(limits);
  for (int i = 0; i < 3; ++i) {
    const auto failed = httpPostJson(url("/throw"), "{}");
    EXPECT_EQ(failed.status, 500);
    EXPECT_NE(failed.body.find("no face measures this text"), std::string::npos) << failed.body;
    EXPECT_NE(failed.body.find("\"key\":\"internal\""), std::string::npos) << failed.body;
    const auto served = httpPostJson(url("/echo"), "{}");
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "{}");
  }
}

TEST_F(HttpServerTest, ANormalRequestIsAnsweredWhileThousandsOfSlowConnectionsAreOpen) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 4200) GTEST_SKIP() << "needs 4,200 descriptors, the limit is " << files.rlim_cur;
  ServerLimits limits;
  limits.workers = 1;
  limits.readTimeout = 6s;
  limits.maxConnectionsPerClient = 0;  // all from 127.0.0.1 here
  start(limits);
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 2000; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port()));
    if (i % 2 == 0) slow.back()->send("POST /echo HTTP/1.1\r\nHost: x\r\n");
  }
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(httpPostJson(url("/echo"), "{}").status, 200);
  // Answered while they are all still open (their read timeout has not passed): the bound is that
  // timeout, not a latency figure, which the benchmarks measure.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 6s);
  EXPECT_TRUE(eventually(
      [&] {
        return metricValue(server_->metricsText(), "test_connections_cut_total{reason=\"no_request\"}") ==
               2000;
      },
      20s))
      << server_->metricsText();
}

TEST_F(HttpServerTest, OneClientAddressHoldsAtMostItsShareOfConnections) {
  ServerLimits limits;
  limits.maxConnectionsPerClient = 3;
  start(limits);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(port()));
  RawConnection fourth(port());
  fourth.send("GET /inline HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(fourth.readAll(), "");  // closed at once, unanswered
  held.pop_back();
  EXPECT_TRUE(eventually([&] { return httpGet(url("/inline")).status == 200; }));
}

TEST_F(HttpServerTest, AnswersTheirClientsDoNotReadAreBoundedAndRefusedBeyond) {
  ServerLimits limits;
  limits.maxWaitingAnswerBytes = 1 << 20;
  start(limits);
  // 16 MB the client never reads: most of it stays with the server.
  auto reader = std::make_unique<RawConnection>(port(), 4096);
  ASSERT_TRUE(reader->send("GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(eventually([&] {
    return metricValue(server_->metricsText(), "test_answer_bytes_waiting") == 16 << 20;
  })) << server_->metricsText();
  const auto refused = httpPostJson(url("/echo"), "{}");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body.find("\"key\":\"server\""), std::string::npos) << refused.body;
  EXPECT_EQ(httpGet(url("/inline")).status, 200);  // cheap answers still go out
  // Once the client is gone, its answer's memory is given back and work is taken again.
  reader.reset();
  EXPECT_TRUE(eventually([&] { return httpPostJson(url("/echo"), "{}").status == 200; }));
  EXPECT_TRUE(
      eventually([&] { return metricValue(server_->metricsText(), "test_answer_bytes_waiting") == 0; }));
  EXPECT_NE(server_->metricsText().find("test_requests_rejected_total{reason=\"answers_waiting\"} 1"),
            std::string::npos);
}

TEST_F(HttpServerTest, NoBytesFromAClientEndTheServer) {
  start({});
  // Invalid UTF-8 and a cut multi-byte character in the path and the method, raw and percent-encoded:
  // the access log line of each must still be written.
  const std::string requests[] = {
      "GET /%ff HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "GET /\xff\xfe HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "GET /caf\xc3 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "GET /inline?q=%e2%82 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "G\xc3T /inline HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "\xe2\x82 /inline HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
  };
  for (const std::string& request : requests) {
    RawConnection connection(port());
    connection.send(request);
    connection.readAll();
  }
  // Clients that reset their connection while a long path of three-byte characters is answered: the
  // library's message about it is cut at 511 bytes, at each offset inside a character.
  for (int i = 0; i < 30; ++i) {
    RawConnection connection(port());
    std::string path = "GET /" + std::string(static_cast<std::size_t>(i % 3), 'a');
    for (int k = 0; k < 400; ++k) path += "\xe2\x82\xac";
    connection.send(path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    connection.reset();
  }
  EXPECT_EQ(httpGet(url("/inline")).status, 200);
}

TEST_F(HttpServerTest, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
  start({});
  // Each carries a second request in what a reader of the other length would take as the body: it must
  // never be answered.
  const std::string smuggled = "GET /inline?smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string cases[] = {
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 44\r\n\r\n",
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2, 2\r\n\r\n{}",
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: +2\r\n\r\n{}",
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999999\r\n\r\n",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
      "chunked\r\n\r\n0\r\n\r\n",
  };
  for (const std::string& request : cases) {
    RawConnection connection(port());
    connection.send(request + smuggled);
    const std::string reply = connection.readAll();  // returns when the server closes
    // 400, or 413 from the library for a length past any cap. (The library's own refusals repeat their
    // header block; what matters is that nothing after it is answered.)
    const bool refused = reply.rfind("HTTP/1.1 400", 0) == 0 || reply.rfind("HTTP/1.1 413", 0) == 0;
    EXPECT_TRUE(refused) << request << "\n" << reply;
    EXPECT_EQ(reply.find("200 OK"), std::string::npos) << request << "\n" << reply;
    EXPECT_EQ(reply.find("GET /inline"), std::string::npos) << request << "\n" << reply;
  }
  // One plain length still works, and a keep-alive connection reads the next request after it.
  RawConnection plain(port());
  plain.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}" + smuggled +
             "GET /inline HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string replies = plain.readAll();
  EXPECT_EQ(replies.rfind("HTTP/1.1 200", 0), 0u) << replies;
  EXPECT_NE(replies.find("GET /inline"), std::string::npos) << replies;
}

TEST_F(HttpServerTest, StopFinishesRequestsInFlightAndThenRefusesConnections) {
  ServerLimits limits;
  limits.workers = 1;
  limits.drainTimeout = 5s;
  start(limits);
  auto inFlight = std::async(std::launch::async, [&] { return httpPostJson(url("/gate"), "{}"); });
  ASSERT_TRUE(gate_.waitForWaiting(1));
  const std::string address = url("/inline");
  auto stopping = std::async(std::launch::async, [&] { server_->stop(); });
  EXPECT_TRUE(eventually([&] { return httpGet(address).error != ""; }));  // no longer accepting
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
  ASSERT_TRUE(gate_.waitForWaiting(1));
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
}  // namespace platform::http_server
