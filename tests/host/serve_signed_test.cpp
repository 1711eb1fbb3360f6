// Signed GET URLs, entity tags and the answer cache of `widget-host serve`, against the real program on
// 127.0.0.1, with URLs made by `widget-host sign`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "platform/foundation/json.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::HttpCall;
using testing_support::httpCall;
using testing_support::httpGet;
using testing_support::httpPostJson;
using testing_support::runProgram;

const std::string kNewSecret = "6f1d0c0e9b7a4c2f8e3d5a1b7c9e0f2a4b6d8e0f1a3c5e7a9b1d3f5a7c9e1b3d";
const std::string kOldSecret = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
const std::string kValues =
    R"({"current_streak": 7, "completed_streaks": [{"date": 733017600, "isStreakFreeze": false}]})";
const std::string kActivity =
    R"({"attributes":{"book_id":"b1","book_title":"Small Habits","did_hit_streak_today":true,"current_streak":3},"state":{"progress":0.5}})";
const std::string kSmallPng = "/v1/widgets/DayStreakWidget/render?family=small&format=png";

std::string baseOf(BackgroundProcess& server) {
  const auto line = server.waitForLine("\"listening\"");
  if (!line) return "";
  return (*platform::parseJson(*line))["listening"].get<std::string>();
}

// The value of `name` in a metrics text; -1 when absent.
double metric(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size() + 2));
}

class ServeSignedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    std::ofstream(keys()) << "# newest first\nnew " << kNewSecret << "\nold " << kOldSecret << "\n";
    ::chmod(keys().c_str(), 0600);
    std::ofstream(*dir_ / "values.json") << kValues;
    std::ofstream(*dir_ / "activity.json") << kActivity;
    server_ = new BackgroundProcess("widget-host",
                                    {"serve", "--listen", "127.0.0.1:0", "--workers", "2",
                                     "--signing-key-file", keys(), "--answer-cache-mb", "1"},
                                    {"TZ=UTC", "LANG=en_US.UTF-8"});
    base_ = baseOf(*server_);
    ASSERT_FALSE(base_.empty()) << server_->err();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }

  static std::string keys() { return (*dir_ / "keys").string(); }
  static std::string file(const std::string& name) { return (*dir_ / name).string(); }
  // `widget-host sign` of base_ + target with `args`; empty when it fails.
  static std::string sign(const std::string& target, const std::vector<std::string>& args = {}) {
    std::vector<std::string> line = {"sign", base_ + target, "--key-file", keys()};
    line.insert(line.end(), args.begin(), args.end());
    const auto result = runProgram("widget-host", line);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out.empty() ? "" : result.out.substr(0, result.out.size() - 1);
  }

  static testing_support::TempDir* dir_;
  static BackgroundProcess* server_;
  static std::string base_;
};

testing_support::TempDir* ServeSignedTest::dir_ = nullptr;
BackgroundProcess* ServeSignedTest::server_ = nullptr;
std::string ServeSignedTest::base_;

TEST_F(ServeSignedTest, SignedGetsDrawWhatPostsDrawAndEverythingElseIs403) {
  const std::string now = "&now=2024-03-30T12:00:00Z";
  const auto posted = httpPostJson(base_ + kSmallPng + now, kValues);
  ASSERT_EQ(posted.status, 200) << posted.body;
  const std::string good = sign(kSmallPng + now, {"--body", file("values.json")});
  ASSERT_NE(good.find("&sig="), std::string::npos) << good;
  const auto got = httpGet(good);
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(got.contentType, "image/png");
  EXPECT_EQ(got.body, posted.body);

  const auto activity = httpPostJson(base_ + "/v1/activities/FinishLessonActivityAttributes/render" +
                                         "?presentation=lock-screen&format=svg" + now,
                                     kActivity);
  ASSERT_EQ(activity.status, 200) << activity.body;
  const auto signedActivity = httpGet(sign("/v1/activities/FinishLessonActivityAttributes/render" +
                                               std::string("?presentation=lock-screen&format=svg") + now,
                                           {"--body", file("activity.json")}));
  EXPECT_EQ(signedActivity.body, activity.body);

  // The format may be the path's extension, as a picture's name.
  const auto named = httpGet(
      sign("/v1/widgets/DayStreakWidget/render.png?family=small" + now, {"--body", file("values.json")}));
  EXPECT_EQ(named.body, posted.body);
  EXPECT_EQ(httpGet(sign("/v1/widgets/DayStreakWidget/render.png?format=png&family=small" + now)).status,
            400);

  const auto head = httpCall(HttpCall("HEAD", good));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("etag"), got.header("etag"));

  // A body sent with a GET is not signed, so it is not read: the empty store is drawn.
  const auto unsignedBody =
      httpCall(HttpCall("GET", sign(kSmallPng + now), kValues, {"Content-Type: application/json"}));
  ASSERT_EQ(unsignedBody.status, 200) << unsignedBody.body;
  EXPECT_EQ(unsignedBody.body, httpPostJson(base_ + kSmallPng + now, "").body);
  EXPECT_NE(unsignedBody.body, posted.body);

  // A URL signed with the older key still holds (rotation); one with a future expiry too.
  EXPECT_EQ(httpGet(sign(kSmallPng + now, {"--key-id", "old"})).status, 200);
  EXPECT_EQ(httpGet(sign(kSmallPng + now, {"--expires-in", "3600"})).status, 200);

  const std::string signature = good.substr(good.find("&sig=") + 5);
  std::string flipped = good;
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
  std::string otherKey = good;
  otherKey.replace(otherKey.find("kid=new"), 7, "kid=old");
  struct Case {
    std::string name, url, key;
  };
  const std::vector<Case> cases = {
      {"no signature", good.substr(0, good.find("&sig=")), "sig"},
      {"wrong signature", flipped, "sig"},
      {"signature of another key", otherKey, "sig"},
      {"unknown key", std::regex_replace(good, std::regex("kid=new"), "kid=gone"), "kid"},
      {"changed parameter", std::regex_replace(good, std::regex("family=small"), "family=medium"), "sig"},
      {"changed path",
       std::regex_replace(good, std::regex("DayStreakWidget/render"), "DayStreakWidget/render/"), ""},
      {"expired", sign(kSmallPng + now, {"--expires-at", "1700000000"}), "exp"},
  };
  for (const auto& c : cases) {
    const auto reply = httpGet(c.url);
    if (c.key.empty()) {
      EXPECT_NE(reply.status, 200) << c.name;
      continue;
    }
    EXPECT_EQ(reply.status, 403) << c.name << ": " << c.url;
    const auto error = platform::parseJson(reply.body);
    ASSERT_TRUE(error) << c.name << ": " << reply.body;
    EXPECT_EQ((*error)["key"], c.key) << c.name;
    // The answer and the access log never repeat a signature.
    EXPECT_EQ(reply.body.find(signature), std::string::npos) << c.name;
  }
  EXPECT_EQ(server_->err().find(signature), std::string::npos);
  EXPECT_EQ(server_->err().find(kNewSecret), std::string::npos);
}

// With keys the drawing routes take GET and HEAD too, and say so in `Allow`; the other routes do not.
TEST_F(ServeSignedTest, TheAllowOfEveryRouteNamesSignedGetsWhereTheyAreTaken) {
  struct Case {
    std::string path, allow;
  };
  const std::string widget = "/v1/widgets/DayStreakWidget",
                    activity = "/v1/activities/FinishLessonActivityAttributes";
  const Case cases[] = {
      {"/healthz", "GET, HEAD"},
      {"/metrics", "GET, HEAD"},
      {widget + "/timeline", "POST"},
      {widget + "/render", "GET, HEAD, POST"},
      {widget + "/render.png", "GET, HEAD, POST"},
      {activity + "/render", "GET, HEAD, POST"},
      {activity + "/pushes/validate", "POST"},
      {activity + "/pushes/replay", "POST"},
      {"/v1/preview", "POST"},
  };
  for (const Case& c : cases) {
    const auto reply = httpCall({"PUT", base_ + c.path, "{}", {"Content-Type: application/json"}});
    EXPECT_EQ(reply.status, 405) << c.path;
    EXPECT_EQ(reply.header("allow"), c.allow) << c.path;
    EXPECT_NE(reply.body.find("PUT is not allowed here (" + c.allow + ")"), std::string::npos) << reply.body;
  }
}

TEST_F(ServeSignedTest, EntityTagsAnswer304AndSayHowLongAnAnswerStaysFresh) {
  const std::string fixed = base_ + kSmallPng + "&now=2024-04-02T08:00:00Z";
  const auto first = httpPostJson(fixed, kValues);
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.header("etag");
  EXPECT_TRUE(std::regex_match(tag, std::regex("\"[0-9a-f]{64}\""))) << tag;
  EXPECT_EQ(first.header("cache-control"), "public, max-age=31536000, immutable");
  // The same inputs in another spelling of the body: the same tag.
  EXPECT_EQ(httpPostJson(fixed, R"({"completed_streaks":[{"isStreakFreeze":false,"date":733017600}],
                                    "current_streak":7})")
                .header("etag"),
            tag);
  EXPECT_NE(httpPostJson(fixed, R"({"current_streak": 8})").header("etag"), tag);

  // Asked by a signed GET, as a CDN revalidates: 304 with the tag and no body.
  const std::string signedFixed =
      sign(kSmallPng + "&now=2024-04-02T08:00:00Z", {"--body", file("values.json")});
  for (const std::string& header :
       std::vector<std::string>{"If-None-Match: " + tag, "If-None-Match: \"x\", W/" + tag}) {
    const auto again = httpCall(HttpCall("GET", signedFixed, "", {header}));
    EXPECT_EQ(again.status, 304) << header;
    EXPECT_EQ(again.body, "") << header;
    EXPECT_EQ(again.header("etag"), tag) << header;
  }
  EXPECT_EQ(
      httpCall(HttpCall("POST", fixed, kValues, {"Content-Type: application/json", "If-None-Match: \"x\""}))
          .status,
      200);

  // Without a fixed now the picture follows the clock: tagged by its bytes, fresh until the next entry.
  const auto live = httpPostJson(base_ + kSmallPng, kValues);
  ASSERT_EQ(live.status, 200);
  const std::string control = live.header("cache-control");
  ASSERT_EQ(control.rfind("public, max-age=", 0), 0u) << control;
  EXPECT_LE(std::stoi(control.substr(16)), 300) << control;
  const auto unchanged =
      httpCall(HttpCall("POST", base_ + kSmallPng, kValues,
                        {"Content-Type: application/json", "If-None-Match: " + live.header("etag")}));
  // A POST whose tag matches fails its condition (412). The clock may have crossed midnight between the
  // two; then the bytes and the tag changed.
  EXPECT_TRUE(unchanged.status == 412 || unchanged.header("etag") != live.header("etag"));
}

// If-None-Match by method (RFC 9110 13.1.2): a match, by a listed tag (weakly compared) or `*`, tells a GET
// or HEAD that its copy is current (304) and fails any other method (412); no match, the answer. A method the
// route does not take is refused whatever it asks.
TEST_F(ServeSignedTest, AMatchIs304ForGetAndHeadAnd412ForAnyOtherMethod) {
  const std::string target = kSmallPng + "&now=2024-06-01T09:00:00Z";
  const std::string signedUrl = sign(target, {"--body", file("values.json")});
  const auto call = [&](const std::string& method, std::vector<std::string> headers) {
    if (method != "POST")
      return httpCall(HttpCall(method, method == "PUT" ? base_ + target : signedUrl, "", headers));
    headers.emplace_back("Content-Type: application/json");
    return httpCall(HttpCall(method, base_ + target, kValues, headers));
  };
  const std::string tag = call("POST", {}).header("etag");
  ASSERT_FALSE(tag.empty());
  ASSERT_EQ(call("GET", {}).header("etag"), tag);

  struct Case {
    std::string method;
    std::string ifNoneMatch;  // empty: no header
    int status;
  };
  const Case cases[] = {
      {"GET", "", 200},          {"GET", tag, 304},
      {"GET", "W/" + tag, 304},  {"GET", "\"x\", " + tag, 304},
      {"GET", "*", 304},         {"GET", "\"x\"", 200},
      {"HEAD", "", 200},         {"HEAD", tag, 304},
      {"HEAD", "*", 304},        {"HEAD", "\"x\"", 200},
      {"POST", "", 200},         {"POST", tag, 412},
      {"POST", "W/" + tag, 412}, {"POST", "\"x\", " + tag, 412},
      {"POST", "*", 412},        {"POST", "\"x\"", 200},
      {"PUT", tag, 405},         {"PUT", "*", 405},
  };
  for (const Case& c : cases) {
    std::vector<std::string> headers;
    if (!c.ifNoneMatch.empty()) headers.push_back("If-None-Match: " + c.ifNoneMatch);
    const auto reply = call(c.method, headers);
    EXPECT_EQ(reply.status, c.status) << c.method << " If-None-Match: " << c.ifNoneMatch;
    if (c.status == 304) {
      EXPECT_EQ(reply.body, "") << c.method << " " << c.ifNoneMatch;
      EXPECT_EQ(reply.header("etag"), tag) << c.method << " " << c.ifNoneMatch;
    }
    if (c.status == 412) {
      EXPECT_NE(reply.body.find("\"key\":\"headers\""), std::string::npos) << reply.body;
    }
  }
}

TEST_F(ServeSignedTest, RepeatsComeFromTheAnswerCacheByteIdenticalAndWithinItsBound) {
  const auto before = httpGet(base_ + "/metrics").body;
  const std::string target = base_ + kSmallPng + "&now=2024-05-01T10:00:00Z&scale=2";
  const auto drawn = httpPostJson(target, kValues);
  ASSERT_EQ(drawn.status, 200);
  const auto kept = httpPostJson(target, kValues);
  ASSERT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body, drawn.body);
  EXPECT_EQ(kept.header("etag"), drawn.header("etag"));
  const auto after = httpGet(base_ + "/metrics").body;
  EXPECT_EQ(metric(after, "widget_host_answer_cache_hits_total"),
            metric(before, "widget_host_answer_cache_hits_total") + 1);
  for (const char* step : {"decode", "layout", "draw", "encode"}) {
    EXPECT_NE(after.find(std::string("widget_host_drawing_step_seconds_count{step=\"") + step + "\"}"),
              std::string::npos)
        << step;
  }

  // Forty different pictures of some 10-30 KB each overflow the 1 MB cache: it stays within its bound.
  for (int day = 1; day <= 40; ++day) {
    char now[64];
    std::snprintf(now, sizeof now, "&now=2024-06-%02dT10:00:00Z&scale=3", (day - 1) % 30 + 1);
    const std::string family = day > 30 ? "medium" : "small";
    ASSERT_EQ(
        httpPostJson(base_ + "/v1/widgets/DayStreakWidget/render?format=png&family=" + family + now, kValues)
            .status,
        200);
  }
  const auto full = httpGet(base_ + "/metrics").body;
  EXPECT_GT(metric(full, "widget_host_answer_cache_bytes"), 512 * 1024) << full;
  EXPECT_LE(metric(full, "widget_host_answer_cache_bytes"),
            metric(full, "widget_host_answer_cache_max_bytes"));
  EXPECT_EQ(metric(full, "widget_host_answer_cache_max_bytes"), 1 << 20);
}

// Every input a drawing route reads decides its tag: a request that changes one of them must get other bytes
// under another tag, or a cache in front would serve one picture for another for a year.
TEST_F(ServeSignedTest, EachInputOfADrawingChangesItsTagAndItsBytesWithTheCacheOn) {
  const std::string widget = base_ + kSmallPng + "&now=2024-04-02T08:00:00Z";
  const std::string medium =
      base_ + "/v1/widgets/DayStreakWidget/render?family=medium&format=png&now=2024-04-02T08:00:00Z";
  const std::string activity = base_ + "/v1/activities/FinishLessonActivityAttributes/render?format=png" +
                               "&presentation=lock-screen&now=2024-04-02T08:00:00Z";
  struct Case {
    std::string changed;  // the input that differs from the last row naming none
    std::string target;
    std::string body;
  };
  const Case cases[] = {
      {"", widget, kValues},
      {"device", widget + "&device=iphone-se", kValues},
      {"scale", widget + "&scale=2", kValues},
      {"family",
       base_ + "/v1/widgets/DayStreakWidget/render?family=medium&format=png&now=2024-04-02T08:00:00Z",
       kValues},
      {"os-version", widget + "&os-version=16.4", kValues},
      {"appearance", widget + "&appearance=tinted", kValues},
      {"body", widget, R"({"current_streak": 8})"},
      {"locale", widget + "&locale=ar_EG", kValues},
      {"languages", widget + "&languages=ar", kValues},
      // Still 1 April there: the medium widget's week marks another day as today.
      {"", medium, kValues},
      {"time-zone", medium + "&time-zone=Pacific/Honolulu", kValues},
      {"", activity, kActivity},
      {"presentation",
       base_ + "/v1/activities/FinishLessonActivityAttributes/render?format=png" +
           "&presentation=expanded&now=2024-04-02T08:00:00Z",
       kActivity},
      {"appearance", activity + "&appearance=standby", kActivity},
      {"languages", activity + "&languages=ar", kActivity},
  };
  testing_support::HttpReply first;
  for (const Case& c : cases) {
    // Asked twice: the second answer comes from the cache and must be the first one.
    const auto reply = httpPostJson(c.target, c.body);
    ASSERT_EQ(reply.status, 200) << c.target << " " << reply.body;
    const auto kept = httpPostJson(c.target, c.body);
    EXPECT_EQ(kept.header("etag"), reply.header("etag")) << c.target;
    EXPECT_TRUE(kept.body == reply.body) << c.target;
    if (c.changed.empty()) {
      first = reply;
      continue;
    }
    EXPECT_NE(reply.header("etag"), first.header("etag")) << c.changed;
    EXPECT_TRUE(reply.body != first.body) << c.changed;
  }
}

// The service's own defaults decide what a request that names no zone, locale or languages draws: two
// replicas started with different ones must not share tags for different answers. The languages after the
// first decide no locale, but they are in the layout dump.
TEST_F(ServeSignedTest, TheServicesDefaultsAreInItsTags) {
  const std::string medium =
      "/v1/widgets/DayStreakWidget/render?family=medium&format=png&now=2024-04-02T08:00:00Z";
  const std::string layout =
      "/v1/widgets/DayStreakWidget/render?family=medium&format=layout&now=2024-04-02T08:00:00Z";
  struct Case {
    std::vector<std::string> one, other;
    std::string target;
  };
  const Case cases[] = {
      {{}, {"--languages", "ar"}, medium},
      {{}, {"--time-zone", "Pacific/Honolulu"}, medium},
      {{}, {"--locale", "ar_EG"}, medium},
      {{"--languages", "de,en"}, {"--languages", "de,ar"}, layout},
  };
  auto answerOf = [](const std::vector<std::string>& flags, const std::string& target) {
    std::vector<std::string> args = {
        "serve", "--listen", "127.0.0.1:0", "--workers", "1", "--answer-cache-mb", "1"};
    args.insert(args.end(), flags.begin(), flags.end());
    BackgroundProcess server("widget-host", args, {"TZ=UTC", "LANG=en_US.UTF-8"});
    const std::string base = baseOf(server);
    EXPECT_FALSE(base.empty()) << server.err();
    return base.empty() ? testing_support::HttpReply{} : httpPostJson(base + target, kValues);
  };
  for (const Case& c : cases) {
    const auto one = answerOf(c.one, c.target), other = answerOf(c.other, c.target);
    ASSERT_EQ(one.status, 200) << c.other[1];
    ASSERT_EQ(other.status, 200) << c.other[1];
    EXPECT_NE(other.header("etag"), one.header("etag")) << c.other[1];
    EXPECT_TRUE(other.body != one.body) << c.other[1];
  }
}

TEST(ServeSignedKeysTest, GetDrawingRoutesAreOffWithoutKeysAndOpenKeyFilesAreRefused) {
  testing_support::TempDir dir;
  const std::string keys = (dir / "keys").string();
  std::ofstream(keys) << "k1 " << kNewSecret << "\n";
  struct Mode {
    ::mode_t mode;
    std::string error;
  };
  for (const Mode& mode :
       {Mode{0644, "can be read by every user"}, Mode{0620, "can be written by other users"},
        Mode{0602, "can be written by other users"}}) {
    ::chmod(keys.c_str(), mode.mode);
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--signing-key-file", keys},
          std::vector<std::string>{"sign", "/v1/widgets/DayStreakWidget/render", "--key-file", keys}}) {
      const auto result = runProgram("widget-host", line);
      EXPECT_EQ(result.status, 2) << line[0];
      EXPECT_NE(result.err.find(mode.error), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find(kNewSecret), std::string::npos);
    }
  }
  ::chmod(keys.c_str(), 0600);
  std::ofstream(dir / "short") << "k1 tooshort\n";
  ::chmod((dir / "short").c_str(), 0600);
  const auto shortKey = runProgram("widget-host", {"sign", "/x", "--key-file", (dir / "short").string()});
  EXPECT_EQ(shortKey.status, 2);
  EXPECT_NE(shortKey.err.find("line 1: the secret is shorter than 32 bytes"), std::string::npos)
      << shortKey.err;
  EXPECT_EQ(shortKey.err.find("tooshort"), std::string::npos);
  const auto help = runProgram("widget-host", {"sign", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--key-id"), std::string::npos) << help.out;

  // A URL signed with a key the server holds is still refused by a server without keys: 405, POST only.
  const auto url = runProgram("widget-host", {"sign", kSmallPng, "--key-file", keys});
  ASSERT_EQ(url.status, 0) << url.err;
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1"});
  const std::string base = baseOf(server);
  ASSERT_FALSE(base.empty()) << server.err();
  const auto reply = httpGet(base + url.out.substr(0, url.out.size() - 1));
  EXPECT_EQ(reply.status, 405);
  EXPECT_EQ(reply.header("allow"), "POST");
}

}  // namespace
