// The render service against covers that cost more than their bytes (decompression bombs, sides beyond the
// drawing surface, dead hosts) and the caching of answers whose cover is not fixed: the real program on
// 127.0.0.1, its covers from a loopback server the service is allowed to read.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "tests/codecs/image_encoders.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/http_server.h"

namespace {

using codec_fixtures::Bytes;
using testing_support::BackgroundProcess;
using testing_support::HttpCall;
using testing_support::httpCall;
using testing_support::HttpResponse;

const std::string kActivityRender = "/v1/activities/FinishLessonActivityAttributes/render";
const std::vector<std::string> kJson = {"Content-Type: application/json"};

std::string text(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

void putLittleEndian16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::byte>(value & 0xff), bytes[at + 1] = static_cast<std::byte>(value >> 8);
}

std::string activityBody(const std::string& cover) {
  std::string attributes =
      R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":1)";
  if (!cover.empty()) attributes += R"(,"book_image_url_string":")" + cover + "\"";
  return R"({"attributes":)" + attributes + R"(},"state":{"progress":0.5}})";
}

class ServeCoverBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<BackgroundProcess>(
        "widget-host",
        std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--workers", "2", "--allow-cover-host",
                                 "localhost", "--allow-cover-host", "127.0.0.1"});
    const auto line = server_->waitForLine("\"listening\"");
    ASSERT_TRUE(line) << server_->err();
    base_ = (*platform::parseJson(*line))["listening"].get<std::string>();
    covers_ = "http://localhost:" + std::to_string(files_.port());
  }

  testing_support::HttpReply render(const std::string& query, const std::string& cover,
                                    std::vector<std::string> headers = kJson) {
    return httpCall(
        HttpCall("POST", base_ + kActivityRender + query, activityBody(cover), std::move(headers)));
  }
  // "data" when the cover was drawn, the logo's name when the logo stands in for it.
  std::string coverShown(const std::string& cover) {
    const auto reply = render("?format=layout", cover);
    if (reply.status != 200) return "status " + std::to_string(reply.status);
    if (reply.body.find("\"image\": \"data\"") != std::string::npos) return "data";
    if (reply.body.find("\"image\": \"NovaluLogoSmall\"") != std::string::npos) return "NovaluLogoSmall";
    return "no image";
  }

  testing_support::HttpServer files_;
  std::unique_ptr<BackgroundProcess> server_;
  std::string base_, covers_;
};

// Each costs seconds to decode in full, or cannot be drawn at all; each shows the logo, and the failure is
// remembered like any other (the file is asked for once). Text chunks never change the pixels and are
// skipped: that cover is drawn.
TEST_F(ServeCoverBudgetTest, BombsShowTheLogoAndAreRememberedAsFailed) {
  Bytes webp = codec_fixtures::encodeWebp(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255), false);
  putLittleEndian16(webp, 26, 16383);  // the key frame's 14-bit width and height
  putLittleEndian16(webp, 28, 16383);
  Bytes gif = codec_fixtures::encodeGif(1, 1, {0, 0, 0, 255, 255, 255}, {{0, 0, 1, 1, false, -1, {1}}});
  putLittleEndian16(gif, 13 + 6 + 5, 65535);  // the frame's width and height, on a 1×1 screen
  putLittleEndian16(gif, 13 + 6 + 7, 65535);
  struct Case {
    std::string name;
    Bytes file;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"/idat-bomb.png", codec_fixtures::pngWithTrailingZeros(1, 1, 2'000'000'000), "NovaluLogoSmall"},
      {"/wide-idat-bomb.png", codec_fixtures::pngWithTrailingZeros(1024, 1, 1'000'000'000),
       "NovaluLogoSmall"},
      {"/many-scans.jpg", codec_fixtures::encodeManyScanJpeg(512, 512, 7), "NovaluLogoSmall"},
      {"/huge.webp", webp, "NovaluLogoSmall"},
      {"/huge-frame.gif", gif, "NovaluLogoSmall"},
      {"/wide.png",
       codec_fixtures::encodePng(
           {32768, 2, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {}, std::vector<std::uint8_t>(65536, 200)}),
       "NovaluLogoSmall"},
      {"/text-bomb.png", codec_fixtures::pngWithTextBombs(0x80, 250, 8'000'000), "data"},
  };
  for (const Case& c : cases) files_.route(c.name, HttpResponse::ok(text(c.file), "image/png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ", " + std::to_string(c.file.size()) + " bytes");
    EXPECT_EQ(coverShown(covers_ + c.name), c.shown);
    EXPECT_EQ(coverShown(covers_ + c.name), c.shown);
    EXPECT_EQ(files_.hits(c.name), 1);
  }
  // A side over Cairo's 32,767 pixels draws the picture with the logo, the same bytes as no cover at all.
  const auto wide = render("?now=2024-03-30T09:00:00Z", covers_ + "/wide.png");
  ASSERT_EQ(wide.status, 200) << wide.body;
  EXPECT_EQ(wide.contentType, "image/png");
  EXPECT_TRUE(wide.body == render("?now=2024-03-30T09:00:00Z", "").body);
}

// A host that does not answer is waited for once: the same path with another query, with a fragment
// (which is never sent) or under another name of its address, is not asked for again while the failure is
// remembered.
TEST_F(ServeCoverBudgetTest, ATimeoutIsRememberedForTheWholeHostAndItsAddress) {
  HttpResponse silent;
  silent.behaviour = HttpResponse::Behaviour::neverAnswer;
  for (const char* path : {"/slow.png?n=1", "/slow.png?n=2", "/other.png"}) files_.route(path, silent);
  testing_support::HttpServer elsewhere;  // another port: another host
  HttpResponse missing;
  missing.status = 404;
  elsewhere.route("/missing.png?n=1", missing);
  elsewhere.route("/missing.png?n=2", missing);
  EXPECT_EQ(coverShown(covers_ + "/slow.png?n=1#cover"), "NovaluLogoSmall");
  EXPECT_EQ(files_.hits("/slow.png?n=1"), 1);
  for (const char* path : {"/slow.png?n=2", "/slow.png?n=1#again", "/other.png"}) {
    EXPECT_EQ(coverShown(covers_ + path), "NovaluLogoSmall") << path;
  }
  EXPECT_EQ(files_.hits("/slow.png?n=1"), 1);
  EXPECT_EQ(files_.hits("/slow.png?n=2"), 0);
  EXPECT_EQ(files_.hits("/other.png"), 0);
  // Another name of the same address is not tried either: the address is remembered as well.
  const std::string byAddress = "http://127.0.0.1:" + std::to_string(files_.port());
  EXPECT_EQ(coverShown(byAddress + "/slow.png?n=2"), "NovaluLogoSmall");
  EXPECT_EQ(files_.hits("/slow.png?n=2"), 0);
  // Any other failure is the address's own.
  const std::string other = "http://localhost:" + std::to_string(elsewhere.port());
  EXPECT_EQ(coverShown(other + "/missing.png?n=1"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(other + "/missing.png?n=2"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(other + "/missing.png?n=2"), "NovaluLogoSmall");
  EXPECT_EQ(elsewhere.hits("/missing.png?n=1"), 1);
  EXPECT_EQ(elsewhere.hits("/missing.png?n=2"), 1);
}

// An answer is immutable only when no string of its body is an http or https URL, however spelled; an
// answer whose cover was refused is never stored; a condition is answered only on a request that is not
// refused, and `*` fails a POST.
TEST_F(ServeCoverBudgetTest, CachingFollowsTheParsedBodyAndTheCoversFate) {
  files_.route("/cover.png",
               HttpResponse::ok(text(codec_fixtures::pngWithTrailingZeros(4, 4, 0)), "image/png"));
  const std::string fixed = "?now=2024-03-30T09:00:00Z";
  EXPECT_EQ(render(fixed, "").header("cache-control"), "public, max-age=31536000, immutable");
  const std::string oneSlash = "http:/localhost:" + std::to_string(files_.port()) + "/cover.png";
  const auto remote = render(fixed, oneSlash);
  ASSERT_EQ(remote.status, 200);
  EXPECT_EQ(remote.header("cache-control").find("immutable"), std::string::npos)
      << remote.header("cache-control");
  const auto drawn = render(fixed, covers_ + "/cover.png");
  ASSERT_EQ(drawn.status, 200);
  EXPECT_EQ(drawn.header("cache-control"), "public, max-age=60");
  // Refused by the address policy (a private address): the logo, not to be kept.
  const auto refused = render(fixed, "http://10.255.255.1/cover.png");
  ASSERT_EQ(refused.status, 200);
  EXPECT_EQ(refused.header("cache-control"), "no-store");

  std::vector<std::string> anyTag = kJson;
  anyTag.push_back("If-None-Match: *");
  EXPECT_EQ(render(fixed + "&time-zone=Mars/Base", "", anyTag).status, 400);
  EXPECT_EQ(render(fixed + "&presentation=sideways", "", anyTag).status, 400);
  EXPECT_EQ(render(fixed, "", anyTag).status, 412);
}

}  // namespace
