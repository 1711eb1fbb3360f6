// The render service reads each cover once per request, and not past the request's deadline.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/json.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/http_server.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::HttpCall;
using testing_support::httpCall;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string serve(BackgroundProcess& server) {
  const auto line = server.waitForLine("\"listening\"");
  EXPECT_TRUE(line) << server.err();
  return line ? (*platform::parseJson(*line))["listening"].get<std::string>() : "";
}

// A preview of four cells whose activity shows the cover at `address`.
HttpCall previewWithCover(const std::string& base, const std::string& address) {
  const std::string body =
      R"({"attributes":{"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":1,)"
      R"("book_image_url_string":")" +
      address + R"("},"state":{"progress":0.5}})";
  HttpCall call("POST",
                base +
                    "/v1/preview?format=manifest&now=2026-12-16T09:00:00Z&devices=iphone-6.1,iphone-se"
                    "&appearances=light,dark",
                body, {"Content-Type: application/json"});
  call.timeout = std::chrono::seconds(60);
  return call;
}

TEST(ServeCoversTest, APreviewReadsItsCoverOnceWhenNothingIsCached) {
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1",
                                           "--cover-cache-mb", "0", "--allow-cover-host", "localhost"});
  const std::string base = serve(server);
  const std::string cover = "http://localhost:" + std::to_string(covers.port()) + "/cover.png";
  const auto first = httpCall(previewWithCover(base, cover));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(covers.hits("/cover.png"), 1);
  // The next request reads it again: only the request, not the process, keeps it.
  EXPECT_EQ(httpCall(previewWithCover(base, cover)).status, 200);
  EXPECT_EQ(covers.hits("/cover.png"), 2);
}

TEST(ServeCoversTest, ACoverThatNeverAnswersIsReadOnceAndNotPastTheDeadline) {
  testing_support::HttpServer covers;
  testing_support::HttpResponse hang;
  hang.behaviour = testing_support::HttpResponse::Behaviour::neverAnswer;
  covers.route("/hang.png", hang);
  BackgroundProcess server("widget-host",
                           {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--deadline", "0.5",
                            "--cover-cache-mb", "0", "--allow-cover-host", "localhost"});
  const std::string base = serve(server);
  const auto late =
      httpCall(previewWithCover(base, "http://localhost:" + std::to_string(covers.port()) + "/hang.png"));
  EXPECT_EQ(late.status, 504) << late.body;
  // The only worker is free again: without the deadline it would wait 3 s for each of the cells' covers.
  HttpCall next("POST", base + "/v1/widgets/DayStreakWidget/render?family=small&now=2026-12-16T09:00:00Z",
                "{}", {"Content-Type: application/json"});
  next.timeout = std::chrono::seconds(20);
  EXPECT_EQ(httpCall(next).status, 200);
  EXPECT_EQ(covers.hits("/hang.png"), 1);
}

}  // namespace
