/*
 * Checks over a real loopback socket where the server thinks one request ends and the next begins.
 * The socket tests share a fixture that starts a fresh server per test; each case opens its own
 * connection, sends its bytes with a second request right behind them, and reads until the server
 * closes. Refusals are judged by the second request going unanswered, acceptances by it being
 * answered correctly. The last test feeds the framing reader directly, without a socket, to vary
 * how the bytes are cut up.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/http_server/http_server.h"
#include "platform/http_server/request_framing.h"
#include "tests/support/server_probes.h"

namespace platform::http_server {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

// A connection that sends bytes as given and reads until the server closes.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. A failed connect is recorded and the case runs on.
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{5, 0};  // a bound on a failing case only: every case here ends with the server closing
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // The server may refuse and close while bytes are still being sent; without MSG_NOSIGNAL the
  // SIGPIPE would end the whole test process. The result is ignored because the cases judge the
  // reply.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What the server sent, and whether it closed the connection (rather than the wait running out).
  std::pair<std::string, bool> readUntilClosed() {
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      // Zero is an orderly close. A reset counts as closed too, since closing a socket with unread
      // input, such as the rest of a refused request, can send one. A receive timeout sets another
      // errno and gives false, with the bytes read so far still returned.
      return {out, n == 0 || errno == ECONNRESET};
    }
  }

 private:
  int fd_ = -1;
};

// /inline answers on the network thread, /echo sends the body back; both take bodies up to 64 bytes.
class HttpFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerLimits limits;
    limits.readTimeout = 60s;  // a case answered at all was not left to the read timeout
    // Port 0 lets the system pick a free port, so port() has to read the real one back from the
    // server's url.
    auto started = Server::start(
        {ListenAddress::Kind::tcp, "127.0.0.1", "0", ""}, limits,
        [](std::string_view, std::string_view path) {
          return RouteInfo{std::string(path), 64, path != "/inline"};
        },
        [](const Request& request) {
          Response response;
          response.contentType = "text/plain";
          // Paths other than /echo answer with the method and path, without the query, so
          // "/inline?second" comes back as "GET /inline".
          response.body = request.path == "/echo" ? request.body : request.method + " " + request.path;
          return response;
        },
        nullptr, "test_");
    // A fatal failure here makes gtest skip the test body, which would otherwise use a null
    // server_.
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started).value();
  }
  std::uint16_t port() const { return testing_support::portOf(server_->url()); }

  std::unique_ptr<Server> server_;
};

// What a lenient reader would take as a second request: it must never be answered.
const std::string kSmuggled = "GET /inline?smuggled HTTP/1.1\r\nHost: x\r\n\r\n";

TEST_F(HttpFramingTest, MalformedFramingIsRefusedAndTheConnectionClosed) {
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  // A complete head; the cases append only the chunk bytes.
  const std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // kSmuggled is 42 bytes, so a reader honouring a length of 44 swallows it as body, while one
  // ignoring that header sees a second request. The s suffix keeps the bytes after the NUL, and
  // the split literal stops \x01 from taking the b as another hex digit. Chunk sizes are hex: 16
  // f's just fit 64 bits, 40 do not, and 40 is 64 bytes, exactly the cap, so one more byte passes
  // it.
  const Case cases[] = {
      {"space before a colon", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length : 44\r\n\r\n", 400},
      {"tab before a colon", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length\t: 44\r\n\r\n", 400},
      {"obs-fold", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n 44\r\n\r\n", 400},
      {"obs-fold by a tab", "GET /inline HTTP/1.1\r\nHost: x\r\nX-A: a\r\n\tb\r\n\r\n", 400},
      {"bare CR between fields", "GET /inline HTTP/1.1\r\nHost: x\rContent-Length: 44\r\n\r\n", 400},
      {"bare CR in a value", "GET /inline HTTP/1.1\r\nHost: x\r\nX-A: a\rb\r\n\r\n", 400},
      {"bare CR in the request line", "GET /inline\r HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"bare LF line ends", "GET /inline HTTP/1.1\nHost: x\n\n", 400},
      {"NUL in a value", "GET /inline HTTP/1.1\r\nHost: x\r\nX-A: a\0b\r\n\r\n"s, 400},
      {"control in a value",
       "GET /inline HTTP/1.1\r\nHost: x\r\nX-A: a\x01"
       "b\r\n\r\n",
       400},
      {"no Host", "GET /inline HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET /inline HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400},
      {"a Host with a path", "GET /inline HTTP/1.1\r\nHost: x/y\r\n\r\n", 400},
      {"encoded NUL in the path", "GET /inline%00zzz HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"encoded NUL before an extension", "GET /inline%00.svg HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"two spaces in the request line", "GET  /inline HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"quoted CRLF in a chunk extension", chunked + "2;a=\"\r\n\"\r\n{}\r\n0\r\n\r\n", 400},
      {"bare LF in a quoted chunk extension", chunked + "2;a=\"\n\"\r\n{}\r\n0\r\n\r\n", 400},
      {"last chunk ended by a bare LF", chunked + "2\r\n{}\r\n0\n\n", 400},
      {"chunk size ended by a bare LF", chunked + "2\n{}\r\n0\r\n\r\n", 400},
      {"chunk not followed by CRLF", chunked + "2\r\n{}XX\r\n0\r\n\r\n", 400},
      {"chunk size not hex", chunked + "2x\r\n{}\r\n0\r\n\r\n", 400},
      {"folded trailer", chunked + "0\r\nX-T: a\r\n b\r\n\r\n", 400},
      {"chunked in HTTP/1.0", "POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      // Answered at once: the read timeout is a minute.
      {"chunk size of 16 f's", chunked + "ffffffffffffffff\r\n", 413},
      {"chunk size of 40 digits", chunked + std::string(40, 'f') + "\r\n", 413},
      {"chunks past the cap", chunked + "40\r\n" + std::string(64, 'x') + "\r\n1\r\n", 413},
  };
  for (const Case& c : cases) {
    RawConnection connection(port());
    // Sent in one call, so the second request is normally already waiting when the first is
    // refused.
    connection.send(c.request + kSmuggled);
    const auto [reply, closed] = connection.readUntilClosed();
    EXPECT_TRUE(closed) << c.name;
    // rfind with position 0 matches only at the start, so the first answer itself must carry the
    // status.
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.name << "\n" << reply;
    EXPECT_EQ(reply.find(" 200 "), std::string::npos) << c.name << "\n" << reply;
    EXPECT_EQ(reply.find("smuggled"), std::string::npos) << c.name << "\n" << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.name << "\n" << reply;
  }
}

TEST_F(HttpFramingTest, WellFormedRequestsOfTheSameShapesAreServedAndTheConnectionKeptAlive) {
  struct Case {
    std::string name;
    std::string request;
    std::string body;  // of the first answer
  };
  const std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  // The quoted extension holds a semicolon and an escaped quote, neither of which may end it. Its
  // chunks of sizes 1 and 01 join to "{}".
  const Case cases[] = {
      {"a length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}", "{}"},
      {"whitespace around a value", "GET /inline HTTP/1.1\r\nHost:x\r\nX-A: \ta b\t \r\n\r\n", "GET /inline"},
      {"a Host with a port", "GET /inline HTTP/1.1\r\nhost: [::1]:8080\r\n\r\n", "GET /inline"},
      {"an empty line first", "\r\nGET /inline HTTP/1.1\r\nHost: x\r\n\r\n", "GET /inline"},
      {"HTTP/1.0 without a Host", "GET /inline HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "GET /inline"},
      {"an encoded NUL in the query", "GET /inline?q=%00 HTTP/1.1\r\nHost: x\r\n\r\n", "GET /inline"},
      {"chunks with extensions and a trailer",
       chunked + "1;a=\"q;\\\"x\" ; b\r\n{\r\n01\r\n}\r\n0;c=d\r\nX-Trailer: t\r\n\r\n", "{}"},
      {"chunks up to the cap", chunked + "40\r\n" + std::string(64, 'x') + "\r\n0\r\n\r\n",
       std::string(64, 'x')},
  };
  for (const Case& c : cases) {
    RawConnection connection(port());
    // The second request is answered only if the first ended at exactly the right byte. Its
    // Connection: close makes the server end the connection, so the read returns without waiting
    // for the timeout.
    connection.send(c.request + "GET /inline?second HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const auto [replies, closed] = connection.readUntilClosed();
    EXPECT_TRUE(closed) << c.name;
    EXPECT_EQ(replies.rfind("HTTP/1.1 200 ", 0), 0u) << c.name << "\n" << replies;
    // Starting at 1 skips the first answer's own status line.
    const std::size_t second = replies.find("HTTP/1.1 200 ", 1);
    ASSERT_NE(second, std::string::npos) << c.name << "\n" << replies;
    const std::string first = replies.substr(0, second);
    // The first body is what lies between its blank line and the second status line; 4 is the
    // length of the two CRLFs.
    EXPECT_EQ(first.substr(first.find("\r\n\r\n") + 4), c.body) << c.name << "\n" << replies;
    EXPECT_TRUE(replies.ends_with("GET /inline")) << c.name << "\n" << replies;
  }
}

TEST(RequestFramingTest, ReadsTheSameStreamAlikeWhateverPiecesItComesIn) {
  // A chunked request with an extension and a trailer, one with a length, and one without a body,
  // back to back: the reader must return to expecting a head after each.
  const std::string stream =
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3;a=\"b\"\r\nabc\r\n0\r\nT: "
      "1\r\n\r\n"
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nxyz"
      "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto cap = [](std::string_view, std::string_view) { return std::size_t{64}; };
  RequestFraming whole(cap);
  std::string wholeOut;
  ASSERT_TRUE(whole.read(stream, wholeOut));
  // Accepted bytes pass through unchanged, chunk sizes, extension and trailer included.
  EXPECT_EQ(wholeOut, stream);
  // Pieces of one byte split every CRLF and every chunk header.
  for (std::size_t piece : {1, 2, 7}) {
    RequestFraming pieces(cap);
    std::string out;
    // One out collects all pieces, so read must append to it. substr shortens the last piece to
    // what is left.
    for (std::size_t at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(pieces.read(std::string_view(stream).substr(at, piece), out)) << piece;
    EXPECT_EQ(out, stream) << piece;
  }
  // A head is passed on only once it is whole and checked.
  RequestFraming partial(cap);
  std::string out;
  // The closing blank line has not come yet: read returns true because nothing is wrong so far,
  // but holds the head back.
  ASSERT_TRUE(partial.read("GET / HTTP/1.1\r\nHost: x\r\n", out));
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace platform::http_server
