// `widget-host serve` against the real program on 127.0.0.1 and an ephemeral port, compared with the
// command line's own output for the same inputs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>

#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/http_server.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trust_scenarios.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::httpCall;
using testing_support::httpGet;
using testing_support::httpPostJson;
using testing_support::runProgram;

constexpr const char* kAppGroup = "group.app.novalu.shared";

// The store's values as a widget request carries them, and the same values in a store file for the CLI.
const std::string kStoredValues = R"({"current_streak": 12, "completed_streaks": [
  {"date": 733017600, "isStreakFreeze": false}, {"date": 733104000, "isStreakFreeze": true},
  {"date": 733190400, "isStreakFreeze": false}]})";
const std::string kAttributes =
    R"({"book_id":"b1","book_title":"The Quiet Art of Small Habits","did_hit_streak_today":true,"current_streak":12})";
const std::string kState = R"({"progress":0.6})";
const std::string kPreviousState = R"({"progress":0.2})";

using testing_support::readFile;

std::string activityBody(const std::string& previous = "") {
  return R"({"attributes":)" + kAttributes + R"(,"state":)" + kState +
         (previous.empty() ? "" : R"(,"previousState":)" + previous) + "}";
}

class ServeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    const auto values = *platform::parseJson(kStoredValues);
    auto store = platform::UserDefaults::open(kAppGroup, *dir_ / "store.sqlite3",
                                              platform::UserDefaults::Access::readWrite)
                     .value();
    EXPECT_TRUE(store->set("current_streak", values["current_streak"].get<std::int64_t>()));
    EXPECT_TRUE(
        store->set("completed_streaks", platform::dataFromString(values["completed_streaks"].dump())));
    std::ofstream(*dir_ / "attributes.json") << kAttributes;
    std::ofstream(*dir_ / "state.json") << kState;
    std::ofstream(*dir_ / "previous.json") << kPreviousState;
    server_ = new BackgroundProcess("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "2"},
                                    {"TZ=UTC", "LANG=en_US.UTF-8"});
    const auto line = server_->waitForLine("\"listening\"");
    ASSERT_TRUE(line) << server_->err();
    base_ = (*platform::parseJson(*line))["listening"].get<std::string>();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }

  static std::string url(const std::string& target) { return base_ + target; }
  static std::string path(const std::string& name) { return (*dir_ / name).string(); }

  static testing_support::TempDir* dir_;
  static BackgroundProcess* server_;
  static std::string base_;
};

testing_support::TempDir* ServeTest::dir_ = nullptr;
BackgroundProcess* ServeTest::server_ = nullptr;
std::string ServeTest::base_;

TEST_F(ServeTest, AnswersAreByteIdenticalToTheCommandLine) {
  struct Case {
    std::string target;  // route and query
    std::string body;
    std::vector<std::string> cli;  // without --out; "OUT" marks a render written to a file
    std::string contentType;
  };
  const std::string widget = "/v1/widgets/DayStreakWidget/";
  const std::string activity = "/v1/activities/FinishLessonActivityAttributes/render";
  const std::string store = path("store.sqlite3");
  const std::vector<std::string> activityFiles = {"--attributes", path("attributes.json"), "--state",
                                                  path("state.json")};
  auto cli = [&](std::vector<std::string> args, const std::vector<std::string>& more = {}) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {widget + "timeline?now=2024-03-30T23:59:59&time-zone=Europe/Berlin&locale=de_DE",
       kStoredValues,
       {"timeline", "--store", store, "--now", "2024-03-30T23:59:59", "--time-zone", "Europe/Berlin",
        "--locale", "de_DE"},
       "application/json"},
      {widget + "timeline?now=2024-03-30T12:00:00Z",
       "",
       {"timeline", "--store", path("missing.sqlite3"), "--now", "2024-03-30T12:00:00Z"},
       "application/json"},
      {widget + "render?family=small&now=2024-03-30T09:00:00&time-zone=America/New_York&locale=en_US",
       kStoredValues,
       {"render", "--store", store, "--family", "small", "--now", "2024-03-30T09:00:00", "--time-zone",
        "America/New_York", "--locale", "en_US", "OUT.png"},
       "image/png"},
      {widget + "render?family=medium&format=svg&now=2024-03-27T09:00:00&time-zone=Asia/Tokyo&locale=ja_JP"
                "&device=iphone-se&os-version=16.4",
       kStoredValues,
       {"render", "--store", store, "--family", "medium", "--now", "2024-03-27T09:00:00", "--time-zone",
        "Asia/Tokyo", "--locale", "ja_JP", "--device", "iphone-se", "--os-version", "16.4", "OUT.svg"},
       "image/svg+xml"},
      {widget + "render?family=medium&format=pdf&now=2024-03-28T09:00:00&time-zone=UTC",
       kStoredValues,
       {"render", "--store", store, "--family", "medium", "--now", "2024-03-28T09:00:00", "--time-zone",
        "UTC", "OUT.pdf"},
       "application/pdf"},
      {widget + "render?family=medium&format=layout&scale=2&now=2024-03-29T20:00:00&time-zone=Pacific/Apia"
                "&locale=fr_FR",
       kStoredValues,
       {"layout", "--store", store, "--family", "medium", "--scale", "2", "--now", "2024-03-29T20:00:00",
        "--time-zone", "Pacific/Apia", "--locale", "fr_FR"},
       "application/json"},
      {widget + "render?family=medium&format=layout&now=2024-03-29T20:00:00&time-zone=Africa/Cairo"
                "&locale=en_EG&languages=he,ar",
       kStoredValues,
       {"layout", "--store", store, "--family", "medium", "--now", "2024-03-29T20:00:00", "--time-zone",
        "Africa/Cairo", "--locale", "en_EG", "--languages", "he,ar"},
       "application/json"},
      {widget + "render?family=small&appearance=tinted:3366FF&now=2024-03-30T09:00:00&time-zone=UTC",
       kStoredValues,
       {"render", "--store", store, "--family", "small", "--appearance", "tinted:3366FF", "--now",
        "2024-03-30T09:00:00", "--time-zone", "UTC", "OUT.png"},
       "image/png"},
      {activity + "?presentation=lock-screen&appearance=standby-night&format=layout", activityBody(),
       cli({"layout", "FinishLessonActivityAttributes", "--presentation", "lock-screen", "--appearance",
            "standby-night"},
           activityFiles),
       "application/json"},
      {activity + "?presentation=lock-screen", activityBody(),
       cli({"render", "FinishLessonActivityAttributes", "--presentation", "lock-screen", "OUT.png"},
           activityFiles),
       "image/png"},
      {activity + "?presentation=expanded&format=layout", activityBody(),
       cli({"layout", "FinishLessonActivityAttributes", "--presentation", "expanded"}, activityFiles),
       "application/json"},
      {activity + "?presentation=compact-trailing&format=svg&device=iphone-6.7", activityBody(),
       cli({"render", "FinishLessonActivityAttributes", "--presentation", "compact-trailing", "--device",
            "iphone-6.7", "OUT.svg"},
           activityFiles),
       "image/svg+xml"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.cli;
    std::filesystem::path out;
    for (auto& arg : args) {
      if (arg.rfind("OUT", 0) == 0) {
        out = *dir_ / ("expected" + arg.substr(3));
        arg = out.string();
        args.insert(std::find(args.begin(), args.end(), arg), "--out");
        break;
      }
    }
    const auto expected = runProgram("widget-host", args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    const auto reply = httpPostJson(url(c.target), c.body);
    ASSERT_EQ(reply.status, 200) << c.target << "\n" << reply.body;
    EXPECT_EQ(reply.contentType, c.contentType) << c.target;
    const std::string wanted = out.empty() ? expected.out : readFile(out);
    EXPECT_TRUE(reply.body == wanted)
        << c.target << ": " << reply.body.size() << " bytes, the CLI gave " << wanted.size();
  }
}

TEST_F(ServeTest, TransitionFramesArriveAsMultipartPartsEqualToTheCommandLineFiles) {
  const auto expected = runProgram(
      "widget-host", {"render", "FinishLessonActivityAttributes", "--presentation", "compact-trailing",
                      "--attributes", path("attributes.json"), "--state", path("state.json"),
                      "--previous-state", path("previous.json"), "--frames", "3", "--out", path("frames")});
  ASSERT_EQ(expected.status, 0) << expected.err;
  const auto reply = httpPostJson(
      url("/v1/activities/FinishLessonActivityAttributes/render?presentation=compact-trailing&frames=3"),
      activityBody(kPreviousState));
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::string prefix = "multipart/mixed; boundary=";
  ASSERT_EQ(reply.contentType.rfind(prefix, 0), 0u) << reply.contentType;
  const std::string boundary = "--" + reply.contentType.substr(prefix.size());
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", k);
    at = reply.body.find(boundary, at);
    ASSERT_NE(at, std::string::npos) << k;
    const std::size_t headersEnd = reply.body.find("\r\n\r\n", at);
    const std::string headers = reply.body.substr(at, headersEnd - at);
    EXPECT_NE(headers.find("Content-Type: image/png"), std::string::npos);
    EXPECT_NE(headers.find(std::string("filename=\"") + name + "\""), std::string::npos) << headers;
    const std::string file = readFile(*dir_ / "frames" / name);
    EXPECT_TRUE(reply.body.compare(headersEnd + 4, file.size(), file) == 0) << name;
    at = headersEnd + 4 + file.size();
    EXPECT_EQ(reply.body.compare(at, 2, "\r\n"), 0);
  }
  EXPECT_EQ(reply.body.substr(reply.body.find(boundary, at)), boundary + "--\r\n");
}

// The preview's archive holds the command line's pictures byte for byte (PNGs are stored as they are) beside
// its page and manifest; `format=manifest` answers the command line's manifest; the bounds are refused by
// name.
TEST_F(ServeTest, PreviewAnswersTheCommandLinesMatrixAsAZipOrItsManifest) {
  const std::string query =
      "devices=iphone-6.1,iphone-se&languages=en,ar&appearances=light,dark"
      "&now=2026-12-15T09:41:00&time-zone=Asia/Tokyo";
  const auto cli = runProgram(
      "widget-host", {"preview", "--store", path("missing.sqlite3"), "--devices", "iphone-6.1,iphone-se",
                      "--languages", "en,ar", "--appearances", "light,dark", "--now", "2026-12-15T09:41:00",
                      "--time-zone", "Asia/Tokyo", "--out", path("matrix")});
  ASSERT_EQ(cli.status, 0) << cli.err;
  const auto manifest = platform::parseJson(readFile(*dir_ / "matrix" / "manifest.json"));
  ASSERT_TRUE(manifest);

  const auto zip = httpPostJson(url("/v1/preview?" + query), "");
  ASSERT_EQ(zip.status, 200) << zip.body;
  EXPECT_EQ(zip.contentType, "application/zip");
  EXPECT_EQ(zip.header("content-disposition"), "attachment; filename=\"preview.zip\"");
  // The end of central directory record (no comment) counts the entries: every picture, the page, the
  // manifest.
  ASSERT_GT(zip.body.size(), 22u);
  const std::size_t end = zip.body.size() - 22;
  ASSERT_EQ(zip.body.compare(end, 4, "PK\x05\x06"), 0);
  const auto entries =
      static_cast<unsigned char>(zip.body[end + 10]) | static_cast<unsigned char>(zip.body[end + 11]) << 8;
  EXPECT_EQ(static_cast<std::size_t>(entries), (*manifest)["pictures"].size() + 2);
  for (const auto& picture : (*manifest)["pictures"]) {
    const std::string file = picture["file"];
    EXPECT_NE(zip.body.find(readFile(*dir_ / "matrix" / file)), std::string::npos) << file;
  }

  const auto listed = httpPostJson(url("/v1/preview?format=manifest&" + query), "");
  ASSERT_EQ(listed.status, 200) << listed.body;
  EXPECT_EQ(platform::parseJson(listed.body).value(), *manifest);

  struct Case {
    std::string query, key;
  };
  for (const Case& c : std::vector<Case>{{"devices=all&appearances=light,dark,tinted,standby", "devices"},
                                         {"devices=iphone-se,iphone-11&scale=8", "scale"},
                                         {"format=tar", "format"},
                                         {"appearances=sepia", "appearances"},
                                         {"devices=pixel", "devices"},
                                         {"device=iphone-se", "device"}}) {
    const auto reply = httpPostJson(url("/v1/preview?" + c.query), "");
    EXPECT_EQ(reply.status, 400) << c.query;
    EXPECT_EQ(platform::parseJson(reply.body).value()["key"], c.key) << reply.body;
  }
  EXPECT_EQ(httpGet(url("/v1/preview")).status, 405);
}

TEST_F(ServeTest, RefusalsAreJsonWithTheCommandLinesMessages) {
  struct Case {
    testing_support::HttpCall call;
    long status;
    std::string key;
    std::string message;               // empty: not compared
    std::vector<std::string> cliArgs;  // when set, the message is the CLI's stderr line for these
  };
  const std::string render = url("/v1/widgets/DayStreakWidget/render");
  const std::string activity = url("/v1/activities/FinishLessonActivityAttributes/render");
  const std::vector<std::string> json = {"Content-Type: application/json"};
  auto post = [&](const std::string& target, const std::string& body = "{}") {
    return testing_support::HttpCall{"POST", target, body, json};
  };
  const std::string badAttributes =
      R"({"attributes":{"book_id":"b","book_title":"T","did_hit_streak_today":1,"current_streak":1},"state":)" +
      kState + "}";
  const Case cases[] = {
      {post(render + "?time-zone=Mars/Base"), 400, "time-zone", "", {"layout", "--time-zone", "Mars/Base"}},
      {post(render + "?locale=xx_XX"), 400, "locale", "", {"layout", "--locale", "xx_XX"}},
      {post(render + "?languages=en,zz"), 400, "languages", "", {"layout", "--languages", "en,zz"}},
      // Invented variants and scripts: each distinct name would stay in ICU's caches.
      {post(render + "?locale=en_US_X1"), 400, "locale", "", {"layout", "--locale", "en_US_X1"}},
      {post(render + "?locale=sr_Abcd_RS"), 400, "locale", "", {"layout", "--locale", "sr_Abcd_RS"}},
      {post(render + "?now=yesterday"), 400, "now", "", {"layout", "--now", "yesterday"}},
      {post(render + "?family=large"), 400, "family", "", {"layout", "--family", "large"}},
      {post(render + "?device=pager"), 400, "device", "", {"layout", "--device", "pager"}},
      {post(render + "?scale=9"), 400, "scale", "", {"layout", "--scale", "9"}},
      {post(render + "?appearance=sepia"), 400, "appearance", "", {"layout", "--appearance", "sepia"}},
      {post(render + "?appearance=standby&family=medium"),
       400,
       "family",
       "",
       {"layout", "--appearance", "standby", "--family", "medium"}},
      {post(activity + "?appearance=standby&presentation=expanded", activityBody()),
       400,
       "presentation",
       "StandBy shows a Live Activity as lock-screen or minimal only, not expanded",
       {}},
      {post(render + "?os-version=seventeen"),
       400,
       "os-version",
       "",
       {"layout", "--os-version", "seventeen"}},
      {post(activity + "?presentation=sideways", activityBody()),
       400,
       "presentation",
       "",
       {"layout", "FinishLessonActivityAttributes", "--presentation", "sideways", "--attributes",
        path("attributes.json"), "--state", path("state.json")}},
      {post(activity + "?presentation=minimal&device=iphone-se", activityBody()),
       400,
       "device",
       "",
       {"layout", "FinishLessonActivityAttributes", "--presentation", "minimal", "--device", "iphone-se",
        "--attributes", path("attributes.json"), "--state", path("state.json")}},
      {post(activity, badAttributes),
       400,
       "attributes",
       "the attributes do not decode: key \"did_hit_streak_today\": expected true or false, found 1",
       {}},
      {post(activity, R"({"state":{"progress":0.5}})"), 400, "attributes", "the body has no attributes", {}},
      {post(activity + "?frames=3", activityBody()), 400, "previousState", "", {}},
      {post(activity + "?frames=61", activityBody(kPreviousState)), 400, "frames", "", {}},
      {post(render + "?format=gif"), 400, "format", "unknown format \"gif\" (png, svg, pdf or layout)", {}},
      {post(render + "?timezone=UTC"), 400, "timezone", "unknown parameter \"timezone\"", {}},
      // The query is read as strictly as the command line's flags.
      {post(render + "?time-zone=%ff"), 400, "time-zone", "the value of time-zone is not UTF-8 text", {}},
      {post(render + "?locale=%e2%82"), 400, "locale", "the value of locale is not UTF-8 text", {}},
      {post(render + "?loc%ffale=en"),
       400,
       "loc\xef\xbf\xbd"
       "ale",
       "a parameter's name is not UTF-8 text",
       {}},
      {post(render + "?locale=en_US&locale=de_DE"), 400, "locale", "locale is given more than once", {}},
      {post(render + "?time-zone=Asia/Tokyo%00junk"),
       400,
       "time-zone",
       "the value of time-zone holds a NUL",
       {}},
      {post(render + "?time-zone="), 400, "time-zone", "time-zone has an empty value", {}},
      {post(render + "?family"), 400, "family", "family has an empty value", {}},
      {post(render + "?scale=1e-300"), 400, "scale", "", {"layout", "--scale", "1e-300"}},
      {post(activity + "?frames=60&scale=8", activityBody(kPreviousState)), 400, "frames", "", {}},
      {post(activity + "?frames=9&scale=8", activityBody(kPreviousState)), 400, "frames", "", {}},
      {post(render, R"({"current_streak": "12"})"),
       400,
       "current_streak",
       "current_streak must be an integer",
       {}},
      {post(render, R"({"completed_streaks": {}})"), 400, "completed_streaks", "", {}},
      {post(render, R"([1, 2])"), 400, "body", "the body must be a JSON object", {}},
      {post(render, R"({"current_streak": )"), 400, "body", "the body is not JSON", {}},
      {{"POST", render, "{}", {"Content-Type: text/plain"}}, 415, "content-type", "", {}},
      {{"GET", render}, 405, "method", "", {}},
      {{"POST", url("/healthz"), "{}", json}, 405, "method", "", {}},
      {post(url("/v1/widgets/NoSuchWidget/render")), 404, "path", "", {}},
      {post(url("/%ff%fe")), 404, "path", "", {}},
      {post(url("/v1/widgets/FinishLessonActivityAttributes/render")), 404, "path", "", {}},
      {post(activity, activityBody() + std::string(4100, ' ')), 413, "body", "", {}},
  };
  for (const Case& c : cases) {
    const auto reply = httpCall(c.call);
    EXPECT_EQ(reply.status, c.status) << c.call.url << " " << reply.body;
    EXPECT_EQ(reply.contentType, "application/json") << c.call.url;
    const auto body = platform::parseJson(reply.body);
    ASSERT_TRUE(body && body->is_object()) << reply.body;
    EXPECT_EQ((*body)["key"], c.key) << c.call.url;
    std::string message = c.message;
    if (!c.cliArgs.empty()) {
      const auto cli = runProgram("widget-host", c.cliArgs);
      EXPECT_EQ(cli.status, 2) << cli.err;
      message = cli.err.substr(std::string("widget-host: ").size());
      message.pop_back();  // the newline
    }
    if (!message.empty()) {
      EXPECT_EQ((*body)["error"], message) << c.call.url;
    }
  }
  EXPECT_EQ(httpCall({"GET", render}).header("allow"), "POST");
}

TEST_F(ServeTest, HealthMetricsAndOneAccessLogLinePerRequest) {
  const auto health = httpGet(url("/healthz"));
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  ASSERT_EQ(httpPostJson(url("/v1/widgets/DayStreakWidget/timeline?now=2024-03-30T12:00:00Z"), "").status,
            200);
  const auto metrics = httpGet(url("/metrics"));
  EXPECT_EQ(metrics.status, 200);
  EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4");
  for (const char* expected :
       {"widget_host_http_requests_total{route=\"/healthz\",status=\"200\"}",
        "widget_host_http_requests_total{route=\"/v1/widgets/DayStreakWidget/timeline\",status=\"200\"}",
        "# TYPE widget_host_http_request_duration_seconds histogram",
        "widget_host_http_request_duration_seconds_bucket{route=\"/v1/widgets/DayStreakWidget/"
        "timeline\",le=\"+Inf\"}",
        "widget_host_http_requests_in_flight ", "# TYPE widget_host_http_requests_rejected_total counter",
        "widget_host_http_requests_rejected_total{reason=\"queue_full\"} 0",
        "widget_host_build_info{version=\"0.1.0\",commit=\"", "\nprocess_resident_memory_bytes ",
        "\nprocess_cpu_seconds_total ", "\nprocess_open_fds ", "\nprocess_start_time_seconds "}) {
    EXPECT_NE(metrics.body.find(expected), std::string::npos) << expected << "\n" << metrics.body;
  }
  const auto line = server_->waitForLine(
      "\"path\":\"/healthz\",\"peer\":\"127.0.0.1\",\"route\":\"/healthz\",\"status\":200");
  ASSERT_TRUE(line);
  const auto entry = platform::parseJson(*line);
  ASSERT_TRUE(entry) << *line;
  EXPECT_EQ((*entry)["method"], "GET");
  EXPECT_EQ((*entry)["status"], 200);
  EXPECT_EQ((*entry)["bytes"], 3);
  EXPECT_EQ((*entry)["peer"], "127.0.0.1");
  EXPECT_TRUE((*entry)["ms"].is_number());
  EXPECT_TRUE((*entry)["time"].is_string());
}

TEST_F(ServeTest, ConcurrentRequestsEachGetTheirOwnZoneLocaleAndValues) {
  struct Variant {
    std::string query, body;
  };
  const std::vector<Variant> variants = {
      {"now=2024-03-30T23:30:00&time-zone=Pacific/Kiritimati&locale=de_DE", kStoredValues},
      {"now=2024-03-30T23:30:00&time-zone=Pacific/Pago_Pago&locale=ja_JP", R"({"current_streak": 3})"},
      {"now=2024-03-31T01:30:00&time-zone=Europe/London&locale=ar_EG", R"({"current_streak": 400})"},
      {"now=2024-03-31T01:30:00&time-zone=America/Sao_Paulo&locale=en_US", "{}"},
  };
  const std::vector<std::string> routes = {"/v1/widgets/DayStreakWidget/timeline?",
                                           "/v1/widgets/DayStreakWidget/render?family=medium&format=layout&"};
  // The answers one at a time ...
  std::vector<std::string> expected;
  for (const auto& route : routes) {
    for (const auto& variant : variants) {
      const auto reply = httpPostJson(url(route + variant.query), variant.body);
      ASSERT_EQ(reply.status, 200) << reply.body;
      expected.push_back(reply.body);
    }
  }
  // ... are the answers when they all run at once, many times over, on both workers.
  std::vector<std::future<bool>> results;
  for (int round = 0; round < 6; ++round) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      results.push_back(std::async(std::launch::async, [&, i] {
        const auto& variant = variants[i % variants.size()];
        const auto reply = httpPostJson(url(routes[i / variants.size()] + variant.query), variant.body);
        return reply.status == 200 && reply.body == expected[i];
      }));
    }
  }
  int same = 0;
  for (auto& result : results) same += result.get() ? 1 : 0;
  EXPECT_EQ(same, static_cast<int>(results.size()));
}

// What a lock-screen layout shows for a cover at `address`: "data" for a read cover, else the logo's name.
std::string coverShown(const std::string& base, const std::string& address) {
  const std::string attributes =
      R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":1,)"
      R"("book_image_url_string":")" +
      address + R"("})";
  const auto reply = httpPostJson(base + "/v1/activities/FinishLessonActivityAttributes/render?format=layout",
                                  R"({"attributes":)" + attributes + R"(,"state":{"progress":0.5}})");
  if (reply.status != 200) return "status " + std::to_string(reply.status);
  for (const char* shown : {"\"image\": \"data\"", "\"image\": \"NovaluLogoSmall\""}) {
    if (reply.body.find(shown) != std::string::npos)
      return std::string(shown).substr(10, std::string(shown).size() - 11);
  }
  return "no image";
}

TEST_F(ServeTest, CoversFromInnerAddressesAndFilesAreRefusedByDefault) {
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  const std::string port = std::to_string(covers.port());
  EXPECT_EQ(coverShown(base_, "http://127.0.0.1:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base_, "http://localhost:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base_, "file://" COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "NovaluLogoSmall");
  // Refused before connecting: the loopback server never saw a request.
  EXPECT_EQ(covers.hits("/cover.png"), 0);
}

TEST(ServeCoverTest, AllowedHostsAreReadOnceAndRedirectsAreCheckedAgain) {
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  const std::string port = std::to_string(covers.port());
  covers.route("/elsewhere.png",
               testing_support::HttpResponse::redirect("http://127.0.0.1:" + port + "/cover.png"));
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1",
                                           "--allow-cover-host", "localhost"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();

  const std::string allowed = "http://localhost:" + port + "/cover.png";
  EXPECT_EQ(coverShown(base, allowed), "data");
  EXPECT_EQ(coverShown(base, allowed), "data");
  EXPECT_EQ(covers.hits("/cover.png"), 1);  // the second drawing took the decoded cover from the cache
  // Allowed by name, not by address: the same server under its address is refused, also after a redirect.
  EXPECT_EQ(coverShown(base, "http://127.0.0.1:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base, "http://localhost:" + port + "/elsewhere.png"), "NovaluLogoSmall");
  EXPECT_EQ(covers.hits("/elsewhere.png"), 1);
  EXPECT_EQ(covers.hits("/cover.png"), 1);
  EXPECT_EQ(coverShown(base, "file://" COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "NovaluLogoSmall");
}

// Covers are trusted as the platform trusts them, whatever the system's OpenSSL configuration allows; the
// access log line of a request whose cover was refused says why.
TEST(ServeCoverTest, CoversAreTrustedAsThePlatformTrustsThem) {
  testing_support::TempDir dir;
  testing_support::TrustScenarios scenarios(dir / "trust",
                                            readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"));
  BackgroundProcess server("widget-host",
                           {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--allow-cover-host",
                            "127.0.0.1", "--ca-file", scenarios.rootFile().string()},
                           scenarios.environment());
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  for (const auto& c : scenarios.cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(coverShown(base, c.url), c.trusted ? "data" : "NovaluLogoSmall");
    if (c.trusted) continue;
    const auto logged = server.waitForLine(c.reason, std::chrono::seconds(10));
    ASSERT_TRUE(logged) << server.err();
    const auto fields = platform::parseJson(*logged);
    ASSERT_TRUE(fields) << *logged;
    EXPECT_NE(fields->value("cover_refused", std::string()).find(c.reason), std::string::npos) << *logged;
  }
}

// A proxy named by the environment is never taken: through one, the address check would see only the proxy,
// and every inner address would be reachable through it.
TEST(ServeCoverTest, EnvironmentProxiesAreNotTaken) {
  const std::string cover = readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png");
  testing_support::HttpServer proxy;
  const std::string inner = "http://10.255.255.1/cover.png";
  proxy.route(inner, testing_support::HttpResponse::ok(cover, "image/png"));
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(cover, "image/png"));
  const std::string via = "http://127.0.0.1:" + std::to_string(proxy.port());
  BackgroundProcess server(
      "widget-host",
      {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--allow-cover-host", "127.0.0.1",
       "--cover-cache-mb", "0"},
      {"http_proxy=" + via, "HTTPS_PROXY=" + via, "ALL_PROXY=" + via, "all_proxy=" + via});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  EXPECT_EQ(coverShown(base, covers.url("/cover.png")), "data");
  EXPECT_EQ(coverShown(base, inner), "NovaluLogoSmall");
  EXPECT_EQ(proxy.hits(inner) + proxy.hits(covers.url("/cover.png")), 0);
  EXPECT_EQ(covers.hits("/cover.png"), 1);
}

// Through the proxy the operator names, each cover's own address is checked, resolved here, and the proxy is
// asked to tunnel to that address: the proxy's being on loopback opens nothing else on loopback.
TEST(ServeCoverTest, ANamedProxyTunnelsToTheCheckedAddressOnly) {
  testing_support::TempDir dir;
  testing_support::ConnectProxy proxy(dir / "proxy.log");
  testing_support::HttpServer covers;
  covers.route("/cover.png", testing_support::HttpResponse::ok(
                                 readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"), "image/png"));
  const std::string port = std::to_string(covers.port());
  covers.route("/inner.png",
               testing_support::HttpResponse::redirect("http://127.0.0.1:" + port + "/cover.png"));
  BackgroundProcess server(
      "widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1", "--cover-proxy", proxy.url(),
                      "--allow-cover-host", "localhost", "--cover-cache-mb", "0"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();

  EXPECT_EQ(coverShown(base, "http://localhost:" + port + "/cover.png"), "data");
  EXPECT_EQ(coverShown(base, "http://127.0.0.1:" + port + "/cover.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base, "http://localhost:" + port + "/inner.png"), "NovaluLogoSmall");
  EXPECT_EQ(coverShown(base, "http://10.255.255.1/cover.png"), "NovaluLogoSmall");
  // The allowed name was tunnelled to the address resolved here; nothing else reached the proxy, and the
  // redirect to a refused address was not followed.
  const auto requests = proxy.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    EXPECT_TRUE(request == "CONNECT 127.0.0.1:" + port + " HTTP/1.1" ||
                request == "CONNECT [::1]:" + port + " HTTP/1.1")
        << request;
  }
  EXPECT_EQ(covers.hits("/cover.png"), 1);
  EXPECT_EQ(covers.hits("/inner.png"), 1);
  EXPECT_EQ(runProgram("widget-host", {"serve", "--cover-proxy", "socks5://127.0.0.1:1"}).status, 2);
}

TEST(ServeCoverTest, AFailedCoverIsRememberedAndNotAskedForAgainAtOnce) {
  testing_support::HttpServer covers;
  testing_support::HttpResponse missing;
  missing.status = 404;
  covers.route("/missing.png", missing);
  testing_support::HttpResponse broken;
  broken.behaviour = testing_support::HttpResponse::Behaviour::closeWithoutAnswer;
  covers.route("/broken.png", broken);
  covers.route("/not-an-image.png", testing_support::HttpResponse::ok("not a picture", "image/png"));
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1",
                                           "--allow-cover-host", "localhost"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  const std::string host = "http://localhost:" + std::to_string(covers.port());
  for (const char* path : {"/missing.png", "/broken.png", "/not-an-image.png"}) {
    EXPECT_EQ(coverShown(base, host + path), "NovaluLogoSmall") << path;
    EXPECT_EQ(coverShown(base, host + path), "NovaluLogoSmall") << path;
    EXPECT_EQ(covers.hits(path), 1) << path;
  }
}

TEST(ServeLifecycleTest, SigtermStopsAcceptingAndExitsZero) {
  BackgroundProcess server("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "1"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string base = (*platform::parseJson(*line))["listening"].get<std::string>();
  EXPECT_EQ(httpGet(base + "/healthz").status, 200);
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0) << server.err();
  EXPECT_NE(server.err().find("{\"stopped\":true}"), std::string::npos);
  EXPECT_NE(httpGet(base + "/healthz").error, "");
}

// The connection cap is lowered to what the descriptor limit leaves once 256 are kept for everything else
// (half the limit when that is small); the soft limit is raised to the hard one first. The server started
// under each limit says the cap it took and serves.
TEST(ServeLifecycleTest, MaxConnectionsIsLoweredToTheDescriptorLimit) {
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  struct Case {
    rlim_t soft, hard;
    std::string wanted;
    int cap;
  };
  const Case cases[] = {
      {1024, 1024, "4096", 768},  // 1024 − 256
      {300, 300, "4096", 150},    // under 512: half of it
      {1024, 1024, "100", 100},   // fits as asked
      {300, 8192, "4096", 4096},  // the soft limit is raised to the hard one, where 4096 + 256 fit
  };
  for (const Case& c : cases) {
    if (c.hard > own.rlim_max) continue;  // a hard limit above the test's own cannot be set
    const std::string limits = "--nofile=" + std::to_string(c.soft) + ":" + std::to_string(c.hard);
    // util-linux's prlimit sets both limits and runs the program (an absolute path is taken as it is).
    BackgroundProcess server("/usr/bin/prlimit",
                             {limits, testing_support::programPath("widget-host"), "serve", "--listen",
                              "127.0.0.1:0", "--workers", "1", "--max-connections", c.wanted});
    const auto line = server.waitForLine("\"listening\"");
    ASSERT_TRUE(line) << limits << " " << server.err();
    const auto json = platform::parseJson(*line);
    ASSERT_TRUE(json) << *line;
    EXPECT_EQ((*json)["max_connections"], c.cap) << limits << " " << c.wanted;
    EXPECT_EQ(httpGet((*json)["listening"].get<std::string>() + "/healthz").status, 200) << limits;
  }
}

TEST(ServeLifecycleTest, BadListenAddressIsBadInput) {
  const auto result = runProgram("widget-host", {"serve", "--listen", "127.0.0.1"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("is not HOST:PORT or a socket path"), std::string::npos) << result.err;
}

// Started on one CPU (taskset -c 0, as a container's cpuset or a unit's CPUAffinity= would), the service
// starts one worker, not one per core of the machine.
TEST(ServeStartTest, StartsAWorkerPerCpuItMayUse) {
  if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "needs taskset (util-linux)";
  BackgroundProcess server("/usr/bin/taskset", {"-c", "0", testing_support::programPath("widget-host"),
                                                "serve", "--listen", "127.0.0.1:0"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const auto started = platform::parseJson(*line);
  ASSERT_TRUE(started) << *line;
  EXPECT_EQ(started->value("workers", 0), 1) << *line;
  server.signal(SIGTERM);
  EXPECT_EQ(server.wait(), 0) << server.err();
}

}  // namespace
