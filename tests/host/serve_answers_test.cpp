// `widget-host serve` against the real program on 127.0.0.1 and an ephemeral port: its answers compared with
// the command line's own output for the same inputs, alone and under concurrent requests.
#include <future>

#include "tests/host/serve_fixture.h"

namespace serve_testing {
namespace {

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
  // ... are the answers when they all run at once, many times over, on both workers. A round at a time: one
  // client may hold half the queue's places, and 48 requests at once on a slow machine would fill them.
  int same = 0, sent = 0;
  for (int round = 0; round < 6; ++round) {
    std::vector<std::future<bool>> results;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      results.push_back(std::async(std::launch::async, [&, i] {
        const auto& variant = variants[i % variants.size()];
        const auto reply = httpPostJson(url(routes[i / variants.size()] + variant.query), variant.body);
        return reply.status == 200 && reply.body == expected[i];
      }));
    }
    for (auto& result : results) same += result.get() ? 1 : 0;
    sent += static_cast<int>(results.size());
  }
  EXPECT_EQ(same, sent);
}

}  // namespace
}  // namespace serve_testing
