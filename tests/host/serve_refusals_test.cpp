// `widget-host serve` refusing what it cannot draw with the command line's messages, and what it tells its
// operator: health, metrics and the access log.
#include <algorithm>

#include "tests/host/serve_fixture.h"
#include "tests/support/server_probes.h"

namespace serve_testing {
namespace {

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

// Every route asked with a method it does not take: 405 naming the methods it does take, in the message and
// in `Allow`, counted under the route's own label (a format the path names is not part of it).
TEST_F(ServeTest, EveryRouteRefusesAnotherMethodWithItsAllowAndIsCountedUnderItsLabel) {
  struct Case {
    std::string method, path, allow, label;
  };
  const std::string widget = "/v1/widgets/DayStreakWidget",
                    activity = "/v1/activities/FinishLessonActivityAttributes";
  const Case cases[] = {
      {"POST", "/healthz", "GET, HEAD", "/healthz"},
      {"DELETE", "/metrics", "GET, HEAD", "/metrics"},
      {"GET", widget + "/timeline", "POST", widget + "/timeline"},
      {"PUT", widget + "/render", "POST", widget + "/render"},
      {"GET", widget + "/render.svg", "POST", widget + "/render"},
      {"HEAD", activity + "/render.png", "POST", activity + "/render"},
      {"GET", activity + "/pushes/validate", "POST", activity + "/pushes/validate"},
      {"PATCH", activity + "/pushes/replay", "POST", activity + "/pushes/replay"},
      {"GET", "/v1/preview", "POST", "/v1/preview"},
  };
  const auto refusals = [&](const std::string& label) {
    return testing_support::metricValue(
        httpGet(url("/metrics")).body,
        "widget_host_http_requests_total{route=\"" + label + "\",status=\"405\"}");
  };
  for (const Case& c : cases) {
    const double before = std::max(refusals(c.label), 0.0);
    const auto reply = httpCall({c.method, url(c.path)});
    EXPECT_EQ(reply.status, 405) << c.method << " " << c.path;
    EXPECT_EQ(reply.header("allow"), c.allow) << c.method << " " << c.path;
    if (c.method != "HEAD") {
      const auto body = platform::parseJson(reply.body);
      ASSERT_TRUE(body) << reply.body;
      EXPECT_EQ((*body)["error"], c.method + " is not allowed here (" + c.allow + ")");
      EXPECT_EQ((*body)["key"], "method");
    }
    EXPECT_EQ(refusals(c.label), before + 1) << c.method << " " << c.path;
  }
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

}  // namespace
}  // namespace serve_testing
