/*
 * Downloads from a local HTTP server through URLSession and checks what the completion receives: a
 * temporary file and a status, or an error and no file. The fixture's download() turns the
 * asynchronous task into a blocking call that returns an Outcome, and it waits for the transfer's
 * cleanup as well as its completion. That second wait lets the tests look at the temporary folder
 * straight afterwards without a race.
 */
#include "platform/notifications/url_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::URL;
using namespace platform::notifications;
using testing_support::HttpResponse;
using testing_support::HttpServer;
namespace fs = std::filesystem;

struct Outcome {
  // Empty when no file was given, which is different from a file without content: that gives an
  // empty string.
  std::optional<std::string> body;  // the temporary file's content, read inside the completion
  fs::path location;
  long status = 0;
  std::optional<DownloadError> error;
  std::thread::id thread;
};

// Signals from its destructor, so the future becomes ready when the last shared pointer to it is
// dropped.
struct ReleaseSignal {
  std::promise<void> promise;
  ~ReleaseSignal() { promise.set_value(); }
};

class UrlSessionTest : public ::testing::Test {
 protected:
  // Without maxBytes the configuration carries no limit. The completion uses this function's
  // locals by reference, which holds only because the function does not return before the
  // completion has been called and released.
  Outcome download(const std::string& url, std::optional<std::uint64_t> maxBytes = std::nullopt) {
    auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
    configuration.environment.temporaryDirectory = temp.path().string();
    configuration.maximumDownloadBytes = maxBytes;
    std::promise<Outcome> done;
    // Fulfilled when the transfer thread releases the completion, which is after it has cleaned up.
    auto released = std::make_shared<ReleaseSignal>();
    // Must be taken before the reset below: after that the object may be destroyed at any moment
    // along with the completion.
    auto releasedFuture = released->promise.get_future();
    auto task =
        URLSession::sessionWithConfiguration(configuration)
            ->downloadTaskWithURL(*URL::fromString(url), [&, released](std::optional<URL> location,
                                                                       std::optional<URLResponse> response,
                                                                       std::optional<DownloadError> error) {
              Outcome out;
              out.thread = std::this_thread::get_id();
              out.error = error;
              if (response) out.status = response->statusCode;
              if (location) {
                // The file has to be read here, because it is gone once the completion has
                // returned.
                out.location = location->path();
                std::stringstream content;
                content << std::ifstream(location->path(), std::ios::binary).rdbuf();
                out.body = content.str();
              }
              done.set_value(out);
            });
    // Drops this function's own reference, leaving the completion's copy as the one that counts;
    // with it still held, the wait on releasedFuture would never end.
    released.reset();
    task->resume();
    task->resume();  // a second resume does nothing (the promise would throw on a second completion)
    Outcome out = done.get_future().get();
    // The result arrives while the completion is still running, so returning at this point would
    // let callers see the temporary file before it is removed.
    releasedFuture.wait();
    return out;
  }

  testing_support::TempDir temp;
  HttpServer server;
};

TEST_F(UrlSessionTest, BodyLandsInATemporaryFileThatLivesOnlyDuringTheCompletion) {
  server.route("/a.png", HttpResponse::ok("picture", "image/png"));
  const Outcome out = download(server.url("/a.png"));
  ASSERT_FALSE(out.error) << out.error->description;
  EXPECT_EQ(out.body, "picture");
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.location.parent_path(), temp.path());
  EXPECT_EQ(out.location.extension(), ".tmp");
  // The completion runs on a thread other than the caller's, so code inside it must be ready for
  // concurrent access.
  EXPECT_NE(out.thread, std::this_thread::get_id());
  EXPECT_FALSE(fs::exists(out.location));
}

TEST_F(UrlSessionTest, AnyStatusWithABodyIsADownloadedFile) {
  HttpResponse missing = HttpResponse::ok("<h1>Not Found</h1>", "text/html");
  missing.status = 404;
  HttpResponse broken = HttpResponse::ok("oops");
  broken.status = 500;
  HttpResponse chunked = HttpResponse::ok("chunk");
  chunked.chunked = true;
  // size sets how much is sent, not the length of the short text: 200 * 1024 makes 204800 bytes,
  // which arrive without a declared length.
  chunked.size = 200 * 1024;
  server.route("/missing", missing);
  server.route("/broken", broken);
  server.route("/chunked", chunked);
  // The first hop gives a relative target and the second an absolute one, so both forms must be
  // followed; the status reported is that of the final answer, 200.
  server.route("/hop1", HttpResponse::redirect("/hop2", 301));
  server.route("/hop2", HttpResponse::redirect(server.url("/chunked")));

  struct Case {
    const char* path;
    long status;
    size_t size;
  };
  // 18 is the length of the "<h1>Not Found</h1>" page and 4 that of "oops": an error page is saved
  // like any other body, and judging the status is left to the caller.
  for (const Case& c : {Case{"/missing", 404, 18}, Case{"/broken", 500, 4}, Case{"/chunked", 200, 200 * 1024},
                        Case{"/hop1", 200, 200 * 1024}}) {
    const Outcome out = download(server.url(c.path));
    ASSERT_FALSE(out.error) << c.path << ": " << out.error->description;
    EXPECT_EQ(out.status, c.status) << c.path;
    EXPECT_EQ(out.body->size(), c.size) << c.path;
  }
}

TEST_F(UrlSessionTest, FailuresGiveAnErrorAndNoFile) {
  HttpResponse dropped = HttpResponse::ok(std::string(1000, 'x'));
  dropped.behaviour = HttpResponse::Behaviour::dropMidBody;
  HttpResponse hangUp;
  hangUp.behaviour = HttpResponse::Behaviour::closeWithoutAnswer;
  // Two ways to be too long: the chunked body announces no length, so the excess shows only while
  // bytes arrive, while the other can be refused from its declared length.
  HttpResponse longChunked = HttpResponse::ok("x");
  longChunked.chunked = true;
  longChunked.size = 8 * 1024 * 1024;
  HttpResponse longDeclared = HttpResponse::ok("x");
  longDeclared.size = 8 * 1024 * 1024;
  server.route("/dropped", dropped);
  server.route("/hangup", hangUp);
  server.route("/loop", HttpResponse::redirect("/loop"));
  server.route("/to-file", HttpResponse::redirect("file:///etc/hostname"));
  server.route("/to-ftp", HttpResponse::redirect("ftp://127.0.0.1/a.png"));
  server.route("/long-chunked", longChunked);
  server.route("/long-declared", longDeclared);
  std::string refused;
  {
    // The server is destroyed at the end of this block, so its address stays well formed but
    // nobody listens there any more.
    HttpServer stopped;
    refused = stopped.url("/a.png");
  }

  struct Case {
    std::string url;
    DownloadError::Code code;
  };
  const Case cases[] = {
      {server.url("/dropped"), DownloadError::networkConnectionLost},
      {server.url("/hangup"), DownloadError::networkConnectionLost},
      {server.url("/loop"), DownloadError::httpTooManyRedirects},
      {server.url("/to-file"), DownloadError::unsupportedURL},
      {server.url("/to-ftp"), DownloadError::unsupportedURL},
      {"file:///etc/hostname", DownloadError::unsupportedURL},
      {server.url("/long-chunked"), DownloadError::dataLengthExceedsMaximum},
      {server.url("/long-declared"), DownloadError::dataLengthExceedsMaximum},
      {refused, DownloadError::cannotConnectToHost},
  };
  for (const auto& c : cases) {
    // Every case runs under a 64 KiB limit. The dropped body is only 1000 bytes, so it fails for
    // the lost connection and not for its size, whereas the 8 MiB bodies are 128 times too long.
    const Outcome out = download(c.url, 64 * 1024);
    ASSERT_TRUE(out.error) << c.url;
    EXPECT_EQ(out.error->code, c.code) << c.url << ": " << out.error->description;
    EXPECT_FALSE(out.body) << c.url;
    // The folder must be completely empty, which also rules out a partial file from a transfer
    // that had already begun writing.
    EXPECT_TRUE(fs::is_empty(temp.path())) << c.url;
  }
  EXPECT_EQ(server.hits("/loop"), 6);  // the first request and five redirects
}

}  // namespace
