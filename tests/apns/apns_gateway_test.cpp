// `widget-host apns` against a backend's requests: the real program on 127.0.0.1 over HTTP/2 and TLS, its
// answers compared with APNs's documented ones, and what it recorded read back from the inspection API.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "platform/foundation/json.h"
#include "tests/apns/apns_client.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/http_server.h"
#include "tests/support/https_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

using apns_testing::h2Call;
using apns_testing::H2Reply;
using apns_testing::providerToken;

// The gateway's clock: 2027-01-04T10:00:00Z.
constexpr long long kNow = 1799056800;
const std::string kKeyId = "KEY0000001";
const std::string kTeam = "TEAM000001";
const std::string kDevice(64, 'a');
const std::string kActivity(64, 'b');
const std::string kLesson(64, '9');  // a second activity of the device, for the replay alone
const std::string kEnding(64, '8');  // a third, ended, for the gateway's clock
const std::string kGone(64, 'c');
const std::string kOtherApp(64, 'd');
constexpr long long kGoneSince = 1798000000000;

std::string devicesJson() {
  return R"({"devices": [
    {"token": ")" +
         kDevice + R"(", "bundleId": "com.example.app", "device": "iphone-6.1", "locale": "en_US",
     "timeZone": "UTC", "languages": "en", "activityTokens": [")" +
         kActivity + R"(", ")" + kLesson + R"(", ")" + kEnding + R"("]},
    {"token": ")" +
         kGone + R"(", "bundleId": "com.example.app", "unregistered": )" + std::to_string(kGoneSince) + R"(},
    {"token": ")" +
         kOtherApp + R"(", "bundleId": "com.example.other"}]})";
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// An alert payload of exactly `bytes` bytes.
std::string payloadOfSize(std::size_t bytes) {
  const std::string frame = R"({"aps":{"alert":"x"},"pad":""})";
  return R"({"aps":{"alert":"x"},"pad":")" + std::string(bytes - frame.size(), 'p') + R"("})";
}

class ApnsGatewayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    authority_ = new testing_support::TestCertificateAuthority(dir_->path());
    const auto leaf = authority_->issue("gateway");
    apns_testing::writeSigningKey(*dir_ / "team.p8");
    apns_testing::writeSigningKey(*dir_ / "stranger.p8");
    writeFile(*dir_ / "devices.json", devicesJson());
    server_ = new testing_support::BackgroundProcess(
        "widget-host", {"apns", "--listen", "127.0.0.1:0", "--inspect", "127.0.0.1:0", "--devices",
                        (*dir_ / "devices.json").string(), "--auth-key",
                        kKeyId + ":" + kTeam + ":" + (*dir_ / "team.p8").string(), "--cert",
                        leaf.certificate.string(), "--key", leaf.key.string(), "--state",
                        (*dir_ / "state").string(), "--now", "2027-01-04T10:00", "--time-zone", "UTC"});
    const auto line = server_->waitForLine("\"listening\"");
    ASSERT_TRUE(line) << server_->err();
    const auto json = *platform::parseJson(*line);
    pushes_ = json["listening"].get<std::string>();
    inspect_ = json["inspect"].get<std::string>();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete authority_;
    delete dir_;
  }

  static std::string token(long long issuedAt = kNow - 60, const std::string& key = "team.p8",
                           const std::string& keyId = kKeyId, const std::string& team = kTeam) {
    return "authorization: bearer " + providerToken(*dir_ / key, keyId, team, issuedAt);
  }
  static H2Reply push(const std::string& target, const std::vector<std::string>& headers,
                      const std::string& body, const std::string& method = "POST") {
    return h2Call(method, pushes_ + target, headers, body, authority_->rootFile());
  }
  static platform::Json pushesTo(const std::string& token) {
    const auto reply = testing_support::httpGet(inspect_ + "/v1/tokens/" + token + "/pushes");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return platform::parseJson(reply.body).valueOr(platform::Json());
  }

  static testing_support::TempDir* dir_;
  static testing_support::TestCertificateAuthority* authority_;
  static testing_support::BackgroundProcess* server_;
  static std::string pushes_, inspect_;
};

testing_support::TempDir* ApnsGatewayTest::dir_ = nullptr;
testing_support::TestCertificateAuthority* ApnsGatewayTest::authority_ = nullptr;
testing_support::BackgroundProcess* ApnsGatewayTest::server_ = nullptr;
std::string ApnsGatewayTest::pushes_, ApnsGatewayTest::inspect_;

// The headers of a good alert push, with `changes` applied: a value replaces the header, none removes it.
std::vector<std::string> alertHeaders(const std::string& authorization,
                                      const std::map<std::string, std::optional<std::string>>& changes = {}) {
  std::map<std::string, std::optional<std::string>> fields = {
      {"authorization", authorization.substr(std::string("authorization: ").size())},
      {"apns-topic", "com.example.app"},
      {"apns-push-type", "alert"},
      {"apns-priority", "10"}};
  for (const auto& [name, value] : changes) fields[name] = value;
  std::vector<std::string> lines;
  for (const auto& [name, value] : fields) {
    if (value) lines.push_back(name + ": " + *value);
  }
  return lines;
}

TEST_F(ApnsGatewayTest, AGoodPushIsAnsweredAsApnsAnswersOverHttp2) {
  const std::string id = "1e2d3c4b-5a69-4788-9a1b-2c3d4e5f6a7b";
  const auto reply = push("/3/device/" + kDevice, alertHeaders(token(), {{"apns-id", id}}),
                          R"({"aps":{"alert":"Lesson time"}})");
  EXPECT_TRUE(reply.http2);
  EXPECT_EQ(reply.status, 200) << reply.body << reply.error;
  EXPECT_EQ(reply.header("apns-id"), id);
  EXPECT_EQ(reply.header("apns-unique-id").size(), 36u);
  EXPECT_EQ(reply.body, "");
}

// Every documented refusal, each from a request that provokes it alone.
TEST_F(ApnsGatewayTest, EachDocumentedRefusalComesFromTheRequestThatProvokesIt) {
  struct Case {
    std::string reason;
    long status;
    std::string target;
    std::vector<std::string> headers;
    std::string body = R"({"aps":{"alert":"hi"}})";
    std::string method = "POST";
  };
  const std::string good = token();
  const std::string device = "/3/device/" + kDevice;
  const std::string activity = "/3/device/" + kActivity;
  std::vector<Case> cases = {
      {"BadDeviceToken", 400, "/3/device/abc123", alertHeaders(good)},
      {"BadDeviceToken", 400, "/3/device/" + std::string(64, 'e'), alertHeaders(good)},
      {"BadTopic", 400, device, alertHeaders(good, {{"apns-topic", "com.example app"}})},
      {"TopicDisallowed", 400, device, alertHeaders(good, {{"apns-topic", "com.someone.else"}})},
      {"DeviceTokenNotForTopic", 400, "/3/device/" + kOtherApp, alertHeaders(good)},
      {"DeviceTokenNotForTopic", 400, activity, alertHeaders(good)},
      {"InvalidPushType", 400, device, alertHeaders(good, {{"apns-push-type", "banner"}})},
      {"BadPriority", 400, device, alertHeaders(good, {{"apns-priority", "7"}})},
      {"BadExpirationDate", 400, device, alertHeaders(good, {{"apns-expiration", "tomorrow"}})},
      {"BadCollapseId", 400, device, alertHeaders(good, {{"apns-collapse-id", std::string(65, 'k')}})},
      {"BadMessageId", 400, device, alertHeaders(good, {{"apns-id", "not-a-uuid"}})},
      {"MissingTopic", 400, device, alertHeaders(good, {{"apns-topic", std::nullopt}})},
      {"PayloadEmpty", 400, device, alertHeaders(good), ""},
      {"MissingProviderToken", 403, device, alertHeaders(good, {{"authorization", std::nullopt}})},
      {"InvalidProviderToken", 403, device, alertHeaders(good, {{"authorization", "bearer not.a.token"}})},
      {"BadPath", 404, "/3/devices/" + kDevice, alertHeaders(good)},
      {"MethodNotAllowed", 405, device, alertHeaders(good), "", "GET"},
      {"PayloadTooLarge", 413, device, alertHeaders(good), payloadOfSize(4097)},
  };
  auto duplicated = alertHeaders(good);
  duplicated.push_back("apns-topic: com.example.app");
  cases.push_back({"DuplicateHeaders", 400, device, duplicated});
  for (const Case& c : cases) {
    const auto reply = push(c.target, c.headers, c.body, c.method);
    EXPECT_EQ(reply.status, c.status) << c.reason << ": " << reply.body << reply.error;
    EXPECT_EQ(reply.body, R"({"reason":")" + c.reason + R"("})") << c.reason;
    EXPECT_EQ(reply.header("apns-id").size(), 36u) << c.reason;
  }
  // An uninstalled app's token: 410 with the instant APNs last knew it valid, in milliseconds.
  const auto gone = push("/3/device/" + kGone, alertHeaders(good), R"({"aps":{"alert":"hi"}})");
  EXPECT_EQ(gone.status, 410);
  EXPECT_EQ(gone.body, R"({"reason":"Unregistered","timestamp":)" + std::to_string(kGoneSince) + "}");
}

TEST_F(ApnsGatewayTest, ProviderTokensAreCheckedForKeyTeamAndAge) {
  struct Case {
    std::string name;
    std::string authorization;
    long status;
    std::string reason;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"signed by another key under the same key id", token(kNow - 60, "stranger.p8"), 403,
       "InvalidProviderToken"},
      {"a key id the gateway was not given", token(kNow - 60, "team.p8", "KEY0000009"), 403,
       "InvalidProviderToken"},
      {"another team", token(kNow - 60, "team.p8", kKeyId, "TEAM000009"), 403, "InvalidProviderToken"},
      {"issued an hour and a second ago", token(kNow - 3601), 403, "ExpiredProviderToken"},
      {"issued exactly an hour ago", token(kNow - 3600), 200, ""},
      {"issued a minute ago", token(kNow - 60), 200, ""},
  };
  for (const Case& c : cases) {
    const auto reply =
        push("/3/device/" + kDevice, alertHeaders(c.authorization), R"({"aps":{"alert":"hi"}})");
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body << reply.error;
    EXPECT_EQ(reply.body, c.reason.empty() ? "" : R"({"reason":")" + c.reason + R"("})") << c.name;
  }
}

// A connection takes a new provider token at most once every 20 minutes (TooManyProviderTokenUpdates, 429);
// the token it has goes on working, and a new connection may start with any valid token.
TEST_F(ApnsGatewayTest, AConnectionThatChangesItsTokenTooSoonIsRefused) {
  apns_testing::H2Session session(authority_->rootFile());
  const std::string body = R"({"aps":{"alert":"hi"}})";
  const std::string first = token(kNow - 120);
  const std::string second = token(kNow - 60);
  const std::string device = pushes_ + "/3/device/" + kDevice;
  EXPECT_EQ(session.call("POST", device, alertHeaders(first), body).status, 200);
  const auto changed = session.call("POST", device, alertHeaders(second), body);
  EXPECT_EQ(changed.status, 429);
  EXPECT_EQ(changed.body, R"({"reason":"TooManyProviderTokenUpdates"})");
  EXPECT_EQ(session.call("POST", device, alertHeaders(first), body).status, 200);
  EXPECT_EQ(session.connectionsOpened(), 1) << "the three pushes must share one connection";
  EXPECT_EQ(push("/3/device/" + kDevice, alertHeaders(second), body).status, 200);
}

// APNs's limits: 4096 bytes of payload for an alert (and a Live Activity update), 5120 for VoIP.
TEST_F(ApnsGatewayTest, PayloadLimitsHoldToTheByte) {
  const std::string good = token();
  const std::string device = "/3/device/" + kDevice;
  auto voip = alertHeaders(good, {{"apns-push-type", "voip"}, {"apns-topic", "com.example.app.voip"}});
  struct Case {
    std::vector<std::string> headers;
    std::size_t bytes;
    long status;
  };
  const std::vector<Case> cases = {
      {alertHeaders(good), 4096, 200},
      {alertHeaders(good), 4097, 413},
      {voip, 5120, 200},
      {voip, 5121, 413},
  };
  for (const Case& c : cases) {
    const std::string body = payloadOfSize(c.bytes);
    ASSERT_EQ(body.size(), c.bytes);
    EXPECT_EQ(push(device, c.headers, body).status, c.status) << c.bytes << " bytes, " << c.headers.back();
  }
  const auto liveActivity = alertHeaders(
      good, {{"apns-push-type", "liveactivity"}, {"apns-topic", "com.example.app.push-type.liveactivity"}});
  EXPECT_EQ(push("/3/device/" + kActivity, liveActivity, payloadOfSize(4097)).status, 413);
}

// APNs answers 200 to a Live Activity update the phone then drops; the gateway does too, and records the
// phone's verdict with its reason beside the answer.
TEST_F(ApnsGatewayTest, ALiveActivityPushThePhoneDropsIsAnswered200WithTheVerdictRecorded) {
  const auto headers = alertHeaders(token(), {{"apns-push-type", "liveactivity"},
                                              {"apns-topic", "com.example.app.push-type.liveactivity"}});
  const std::string kept =
      R"({"aps":{"timestamp":1799056700,"event":"update","content-state":{"progress":0.4}}})";
  const std::string dropped =
      R"({"aps":{"timestamp":1799056750,"event":"update","content-state":{"percent":40}}})";
  const auto first = push("/3/device/" + kActivity, headers, kept);
  const auto second = push("/3/device/" + kActivity, headers, dropped);
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(second.status, 200) << second.body;

  const auto recorded = pushesTo(kActivity)["pushes"];
  ASSERT_GE(recorded.size(), 2u);
  const auto& accepted = recorded[recorded.size() - 2];
  const auto& drop = recorded[recorded.size() - 1];
  EXPECT_EQ(accepted["apnsId"], first.header("apns-id"));
  EXPECT_EQ(accepted["verdict"], "accepted");
  EXPECT_EQ(accepted["status"], 200);
  EXPECT_EQ(drop["apnsId"], second.header("apns-id"));
  EXPECT_EQ(drop["verdict"], "dropped");
  EXPECT_EQ(drop["pushType"], "liveactivity");
  EXPECT_EQ(drop["topic"], "com.example.app.push-type.liveactivity");
  ASSERT_FALSE(drop["problems"].empty());
  EXPECT_EQ(drop["problems"][0]["key"], "aps.content-state");
  EXPECT_EQ(drop["problems"][0]["effect"], "dropped");
}

TEST_F(ApnsGatewayTest, TheInspectionApiListsEveryPushToATokenInArrivalOrder) {
  const std::string other(64, 'f');  // a token of no device: its refusals are kept too
  const auto refused = push("/3/device/" + other, alertHeaders(token()), R"({"aps":{"alert":"1"}})");
  const auto refusedAgain = push("/3/device/" + other, alertHeaders(token(), {{"apns-topic", std::nullopt}}),
                                 R"({"aps":{"alert":"2"}})");
  const auto recorded = pushesTo(other)["pushes"];
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0]["apnsId"], refused.header("apns-id"));
  EXPECT_EQ(recorded[0]["status"], 400);
  EXPECT_EQ(recorded[0]["reason"], "BadDeviceToken");
  EXPECT_EQ(recorded[1]["apnsId"], refusedAgain.header("apns-id"));
  EXPECT_FALSE(recorded[1].contains("verdict"));
  EXPECT_EQ(testing_support::httpGet(inspect_ + "/v1/tokens/xyz/pushes").status, 400);
  EXPECT_EQ(testing_support::httpGet(inspect_ + "/v1/devices").status, 404);
}

// A header list past the one announced in SETTINGS (the shape of an HPACK bomb) ends that connection; the
// process goes on answering others.
TEST_F(ApnsGatewayTest, AnOversizedHeaderListCutsItsConnectionNotTheServer) {
  auto headers = alertHeaders(token());
  headers.push_back("x-filler: " + std::string(9000, 'z'));
  const auto cut = push("/3/device/" + kDevice, headers, R"({"aps":{"alert":"hi"}})");
  EXPECT_EQ(cut.status, 0) << cut.body;
  EXPECT_EQ(push("/3/device/" + kDevice, alertHeaders(token()), R"({"aps":{"alert":"hi"}})").status, 200);
}

// The device's notifications as the inspection API lists them, once the one with `lastId` is no longer
// pending: the service runs beside the gateway, so this polls, with a bound.
platform::Json notificationsOnceDelivered(const std::string& inspect, const std::string& lastId) {
  platform::Json listed;
  for (int attempt = 0; attempt < 500; ++attempt) {
    const auto reply = testing_support::httpGet(inspect + "/v1/tokens/" + kDevice + "/notifications");
    EXPECT_EQ(reply.status, 200) << reply.body;
    listed = platform::parseJson(reply.body).valueOr(platform::Json());
    for (const auto& notification : listed["notifications"]) {
      if (notification["apnsId"] == lastId && notification["state"] != "pending") return listed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return listed;
}

// An alert with mutable-content goes through the notification service as the system starts it, and the
// content it delivers is kept with its attachments, each readable back as the bytes that were delivered;
// any other alert is kept as it came.
TEST_F(ApnsGatewayTest, AlertsAreDeliveredThroughTheNotificationServiceWithTheirAttachments) {
  testing_support::HttpServer media;
  const std::string png = media_fixtures::png();
  media.route("/cover.png", testing_support::HttpResponse::ok(png, "image/png"));
  const std::string plain = R"({"aps":{"alert":{"title":"Streak","body":"Keep it up"}}})";
  const std::string mutableAlert =
      R"({"aps":{"alert":{"title":"Lesson","body":"Go on"},"mutable-content":1},"ab":{"att":{"url":")" +
      media.url("/cover.png") + R"(","type":"png"}}})";
  const auto first = push("/3/device/" + kDevice, alertHeaders(token()), plain);
  const auto second = push("/3/device/" + kDevice, alertHeaders(token()), mutableAlert);
  ASSERT_EQ(first.status, 200);
  ASSERT_EQ(second.status, 200);
  const auto listed = notificationsOnceDelivered(inspect_, second.header("apns-id"));
  platform::Json mine = platform::Json::array();
  for (const auto& notification : listed["notifications"]) {
    if (notification["apnsId"] == first.header("apns-id") ||
        notification["apnsId"] == second.header("apns-id"))
      mine.push_back(notification);
  }
  ASSERT_EQ(mine.size(), 2u) << listed.dump();
  EXPECT_EQ(mine[0]["mutableContent"], false);
  EXPECT_EQ(mine[0]["state"], "delivered");
  EXPECT_EQ(mine[0]["delivered"]["aps"]["alert"]["title"], "Streak") << "kept as it came";
  EXPECT_EQ(mine[0]["attachments"], platform::Json::array());
  EXPECT_EQ(mine[1]["mutableContent"], true);
  EXPECT_EQ(mine[1]["state"], "delivered") << mine[1].dump();
  EXPECT_EQ(mine[1]["delivered"]["title"], "Lesson") << "as push-media-service prints it: " << mine[1].dump();
  ASSERT_EQ(mine[1]["attachments"].size(), 1u) << mine[1].dump();
  const auto& attachment = mine[1]["attachments"][0];
  EXPECT_EQ(attachment["identifier"], mine[1]["delivered"]["attachments"][0]["identifier"]);
  EXPECT_EQ(attachment["type"], "public.png");
  EXPECT_EQ(attachment["contentType"], "image/png");
  EXPECT_EQ(attachment["bytes"], 70);
  EXPECT_EQ(attachment["sha256"], apns_testing::sha256Hex(png));
  const std::string href = attachment["href"];
  EXPECT_EQ(href, "/v1/tokens/" + kDevice + "/notifications/" + mine[1]["index"].dump() + "/attachments/" +
                      attachment["identifier"].get<std::string>());
  const auto bytes = testing_support::httpGet(inspect_ + href);
  EXPECT_EQ(bytes.status, 200) << bytes.body;
  EXPECT_EQ(bytes.contentType, "image/png");
  EXPECT_TRUE(bytes.body == png) << "the attachment's bytes differ from those served";

  // Only an attachment the gateway kept is read, by its place in the list: nothing a request names as a path.
  const std::string notifications = inspect_ + "/v1/tokens/" + kDevice + "/notifications/";
  const std::string index = mine[1]["index"].dump();
  const std::vector<std::pair<std::string, long>> strays = {
      {index + "/attachments/..%2F..%2Fdevices.json", 404},
      {index + "/attachments/../../../devices.json", 404},
      {index + "/attachments/" + attachment["identifier"].get<std::string>() + "/x", 404},
      {"999/attachments/" + attachment["identifier"].get<std::string>(), 404},
      {mine[0]["index"].dump() + "/attachments/" + attachment["identifier"].get<std::string>(), 404},
      {"-1/attachments/x", 400},
      {"1x/attachments/x", 400},
  };
  for (const auto& [path, status] : strays)
    EXPECT_EQ(testing_support::httpGet(notifications + path).status, status) << path;

  // A file changed after delivery is not handed out as the delivered one.
  const std::string file = mine[1]["delivered"]["attachments"][0]["url"].get<std::string>().substr(7);
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  writeFile(file, png + "x");
  EXPECT_EQ(testing_support::httpGet(inspect_ + href).status, 410);
}

// The floods known to take HTTP/2 servers down end the connection that floods; the server goes on answering.
TEST_F(ApnsGatewayTest, FloodsCutTheirConnectionNotTheServer) {
  std::string pings, resets;
  for (unsigned i = 0; i < 3000; ++i) pings += apns_testing::pingFrame(i);
  for (unsigned id = 1; id < 2 * 3000; id += 2) resets += apns_testing::openAndResetFrames(id);
  EXPECT_TRUE(apns_testing::serverClosesAfter(pushes_, pings, authority_->rootFile())) << "PING flood";
  EXPECT_TRUE(apns_testing::serverClosesAfter(pushes_, resets, authority_->rootFile())) << "rapid reset";
  // A client that pings now and then is not flooding: it keeps its connection.
  EXPECT_FALSE(
      apns_testing::serverClosesAfter(pushes_, apns_testing::pingFrame(1), authority_->rootFile(), 1));
  EXPECT_EQ(push("/3/device/" + kDevice, alertHeaders(token()), R"({"aps":{"alert":"hi"}})").status, 200);
}

// The activity's state at an instant is the replay of the pushes delivered to its token, and its picture is
// the one `render` draws for the state they left.
TEST_F(ApnsGatewayTest, TheActivityIsTheReplayOfItsDeliveredPushesAndDrawsAsRenderDraws) {
  const auto headers = alertHeaders(token(), {{"apns-push-type", "liveactivity"},
                                              {"apns-topic", "com.example.app.push-type.liveactivity"}});
  const std::string attributes =
      R"({"book_id":"b1","book_title":"Deep Work","did_hit_streak_today":true,"current_streak":12})";
  const std::string start =
      R"({"aps":{"timestamp":1799056000,"event":"start","content-state":{"progress":0.1},)"
      R"("attributes-type":"FinishLessonActivityAttributes","attributes":)" +
      attributes + R"(,"alert":{"title":"Finish your lesson","body":"Go on."}}})";
  const std::string update =
      R"({"aps":{"timestamp":1799056500,"event":"update","content-state":{"progress":0.6}}})";
  const std::string refused =
      R"({"aps":{"timestamp":1799056600,"event":"update","content-state":{"progress":0.9}}})";
  ASSERT_EQ(push("/3/device/" + kLesson, headers, start).status, 200);
  ASSERT_EQ(push("/3/device/" + kLesson, headers, update).status, 200);
  // Refused by APNs (no topic): it never reaches the phone, so the replay does not see it.
  ASSERT_EQ(push("/3/device/" + kLesson, alertHeaders(token(), {{"apns-push-type", "liveactivity"}}), refused)
                .status,
            400);

  const auto moment =
      testing_support::httpGet(inspect_ + "/v1/tokens/" + kLesson + "/activity?at=1799056801");
  ASSERT_EQ(moment.status, 200) << moment.body;
  const auto json = platform::parseJson(moment.body).valueOr(platform::Json());
  EXPECT_EQ(json["moments"][0]["state"], "active") << moment.body;
  EXPECT_EQ(json["moments"][0]["setBy"], 2) << moment.body;
  EXPECT_EQ(json["moments"][0]["contentState"]["progress"], 0.6) << moment.body;

  const auto picture = testing_support::httpGet(inspect_ + "/v1/tokens/" + kLesson +
                                                "/activity.png?presentation=lock-screen&at=1799056801");
  ASSERT_EQ(picture.status, 200) << picture.body;
  EXPECT_EQ(picture.contentType, "image/png");
  writeFile(*dir_ / "attributes.json", attributes);
  writeFile(*dir_ / "state.json", R"({"progress":0.6})");
  const auto rendered = testing_support::runProgram(
      "widget-host",
      {"render", "FinishLessonActivityAttributes", "--presentation", "lock-screen", "--device", "iphone-6.1",
       "--attributes", (*dir_ / "attributes.json").string(), "--state", (*dir_ / "state.json").string(),
       "--out", (*dir_ / "rendered.png").string(), "--now", "2027-01-04T10:00", "--time-zone", "UTC"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  std::ifstream in(*dir_ / "rendered.png", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(picture.body == expected) << "the gateway's picture differs from render's";
  // Now is the gateway's clock (--now), the instant the pushes came.
  const auto now =
      testing_support::httpGet(inspect_ + "/v1/tokens/" + kLesson + "/now.png?presentation=lock-screen");
  ASSERT_EQ(now.status, 200) << now.body;
  EXPECT_EQ(now.contentType, "image/png");
  EXPECT_TRUE(now.body == expected) << "the picture of now differs from render's";
  const auto island =
      testing_support::httpGet(inspect_ + "/v1/tokens/" + kLesson + "/now.png?presentation=expanded");
  EXPECT_EQ(island.status, 200) << island.body;
  EXPECT_FALSE(island.body == expected) << "the presentation is not honoured";

  EXPECT_EQ(testing_support::httpGet(inspect_ + "/v1/tokens/" + kLesson + "/activity").status, 400);
  EXPECT_EQ(testing_support::httpGet(inspect_ + "/v1/tokens/" + kDevice + "/activity?at=1799056801").status,
            404);
}

// "Now" is the gateway's clock, which --now fixes: an activity ended with a dismissal a minute after it is
// still shown now, and gone a minute on (the system clock is neither: it is an hour or more away from it).
TEST_F(ApnsGatewayTest, TheActivityNowIsTheMomentOfTheGatewaysClock) {
  const auto headers = alertHeaders(token(), {{"apns-push-type", "liveactivity"},
                                              {"apns-topic", "com.example.app.push-type.liveactivity"}});
  const std::string start =
      R"({"aps":{"timestamp":1799056700,"event":"start","content-state":{"progress":0.3},)"
      R"("attributes-type":"FinishLessonActivityAttributes","attributes":{"book_id":"b2","book_title":"Flow",)"
      R"("did_hit_streak_today":false,"current_streak":3},"alert":{"title":"Lesson","body":"Go on."}}})";
  const std::string end = R"({"aps":{"timestamp":1799056750,"event":"end","dismissal-date":1799056860,)"
                          R"("content-state":{"progress":1.0}}})";
  ASSERT_EQ(push("/3/device/" + kEnding, headers, start).status, 200);
  ASSERT_EQ(push("/3/device/" + kEnding, headers, end).status, 200);
  const std::string base = inspect_ + "/v1/tokens/" + kEnding;
  const auto now = testing_support::httpGet(base + "/now.png?presentation=lock-screen");
  EXPECT_EQ(now.status, 200) << now.body;
  EXPECT_EQ(now.contentType, "image/png");
  EXPECT_EQ(testing_support::httpGet(base + "/activity.png?presentation=lock-screen&at=1799056800").body,
            now.body);
  EXPECT_EQ(testing_support::httpGet(base + "/activity.png?presentation=lock-screen&at=1799056861").status,
            204);
  EXPECT_EQ(testing_support::httpGet(inspect_ + "/v1/tokens/" + kDevice + "/now.png").status, 404);
}

// One connection past --max-connections is closed at accept; the slot is free again once the other goes.
TEST(ApnsGatewayStart, AConnectionPastTheCapIsClosedAndTheSlotComesBack) {
  testing_support::TempDir dir;
  testing_support::TestCertificateAuthority authority(dir.path());
  const auto leaf = authority.issue("gateway");
  apns_testing::writeSigningKey(dir / "team.p8");
  writeFile(dir / "devices.json", devicesJson());
  testing_support::BackgroundProcess server(
      "widget-host",
      {"apns", "--listen", "127.0.0.1:0", "--max-connections", "1", "--devices",
       (dir / "devices.json").string(), "--auth-key", kKeyId + ":" + kTeam + ":" + (dir / "team.p8").string(),
       "--cert", leaf.certificate.string(), "--key", leaf.key.string(), "--state", (dir / "state").string(),
       "--now", "2027-01-04T10:00"});
  const auto line = server.waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server.err();
  const std::string url = (*platform::parseJson(*line))["listening"].get<std::string>();
  const std::string authorization =
      "authorization: bearer " + providerToken(dir / "team.p8", kKeyId, kTeam, kNow);
  const auto call = [&] {
    return h2Call("POST", url + "/3/device/" + kDevice, alertHeaders(authorization),
                  R"({"aps":{"alert":"hi"}})", authority.rootFile());
  };
  {
    apns_testing::SilentConnection holder(url);
    // The holder's accept may come after the call's; the cap holds once both are in.
    bool refused = false;
    for (int attempt = 0; attempt < 50 && !refused; ++attempt) refused = call().status == 0;
    EXPECT_TRUE(refused);
  }
  long status = 0;
  for (int attempt = 0; attempt < 200 && status != 200; ++attempt) status = call().status;
  EXPECT_EQ(status, 200);
}

// Without --cert the gateway makes an authority of its own in its state folder, keys private, and names its
// certificate; a client that trusts that alone is answered, and a later start serves from the same one.
TEST(ApnsGatewayStart, WithoutACertificateItMakesItsOwnAuthorityOnceAndReusesIt) {
  testing_support::TempDir dir;
  apns_testing::writeSigningKey(dir / "team.p8");
  writeFile(dir / "devices.json", devicesJson());
  const std::filesystem::path state = dir / "state";
  const std::vector<std::string> args = {"apns",
                                         "--listen",
                                         "127.0.0.1:0",
                                         "--devices",
                                         (dir / "devices.json").string(),
                                         "--state",
                                         state.string(),
                                         "--auth-key",
                                         kKeyId + ":" + kTeam + ":" + (dir / "team.p8").string(),
                                         "--now",
                                         "2027-01-04T10:00"};
  const std::string authorization =
      "authorization: bearer " + providerToken(dir / "team.p8", kKeyId, kTeam, kNow);
  const auto startAndPush = [&](std::string& caText, std::string& serverText) {
    testing_support::BackgroundProcess server("widget-host", args);
    const auto line = server.waitForLine("\"listening\"");
    ASSERT_TRUE(line) << server.err();
    const auto json = *platform::parseJson(*line);
    const std::filesystem::path ca = json["ca"].get<std::string>();
    EXPECT_EQ(ca, state / "authority" / "ca.pem");
    const auto reply = h2Call("POST", json["listening"].get<std::string>() + "/3/device/" + kDevice,
                              alertHeaders(authorization), R"({"aps":{"alert":"hi"}})", ca);
    EXPECT_EQ(reply.status, 200) << reply.error;
    caText = testing_support::readFile(ca);
    serverText = testing_support::readFile(state / "authority" / "server.pem");
  };
  std::string firstCa, firstServer, secondCa, secondServer;
  startAndPush(firstCa, firstServer);
  const auto mode = [](const std::filesystem::path& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
  };
  EXPECT_EQ(mode(state / "authority"), 0700u);
  EXPECT_EQ(mode(state / "authority" / "ca.key"), 0600u);
  EXPECT_EQ(mode(state / "authority" / "server.key"), 0600u);
  startAndPush(secondCa, secondServer);
  EXPECT_FALSE(firstCa.empty());
  EXPECT_EQ(secondCa, firstCa) << "the authority must be the one made at the first start";
  EXPECT_EQ(secondServer, firstServer);

  // A key others may read, or a folder they may write, is refused at start, named.
  std::filesystem::permissions(state / "authority" / "ca.key", std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  const auto readable = testing_support::runProgram("widget-host", args);
  EXPECT_NE(readable.status, 0);
  EXPECT_NE(readable.err.find("ca.key may be read by others"), std::string::npos) << readable.err;
  std::filesystem::permissions(state / "authority" / "ca.key", std::filesystem::perms::group_read,
                               std::filesystem::perm_options::remove);
  for (const auto& folder : {state / "authority", state}) {
    std::filesystem::permissions(folder, std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
    const auto writable = testing_support::runProgram("widget-host", args);
    EXPECT_NE(writable.status, 0) << folder;
    EXPECT_NE(writable.err.find("refusing the state folder"), std::string::npos) << writable.err;
    std::filesystem::permissions(folder, std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::remove);
  }
}

// Help and the version need none of the options a run requires; the version is the host's, with the
// libraries the endpoint runs on.
TEST(ApnsGatewayStart, AnswersHelpAndVersionAlone) {
  const auto help = testing_support::runProgram("widget-host", {"apns", "--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("--state"), std::string::npos) << help.out;
  const auto version = testing_support::runProgram("widget-host", {"apns", "--version"});
  const auto host = testing_support::runProgram("widget-host", {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), host.out.substr(0, host.out.find('\n')));
  EXPECT_NE(version.out.find("\napns: nghttp2 "), std::string::npos) << version.out;
}

// A devices file with a token APNs would never hand out, or a phone in a zone that does not exist, is
// refused at start, naming the entry.
TEST(ApnsGatewayStart, RefusesADevicesFileWithATokenApnsWouldNotHandOut) {
  testing_support::TempDir dir;
  apns_testing::writeSigningKey(dir / "team.p8");
  struct Case {
    std::string entry;
    std::string named;
  };
  const auto withToken = [](const std::string& token) {
    return R"({"token": ")" + token + R"(", "bundleId": "com.example.app"})";
  };
  const std::vector<Case> cases = {
      {withToken(std::string(63, 'a')), "devices[0].token"},
      {withToken(std::string(64, 'g')), "devices[0].token"},
      {withToken("0a1b"), "devices[0].token"},
      {withToken(std::string(202, 'a')), "devices[0].token"},
      {R"({"token": ")" + kDevice + R"(", "bundleId": "com.example.app", "timeZone": "Mars/Base"})",
       "unknown time zone \"Mars/Base\""},
  };
  for (const Case& c : cases) {
    writeFile(dir / "devices.json", R"({"devices": [)" + c.entry + "]}");
    const auto run = testing_support::runProgram(
        "widget-host",
        {"apns", "--listen", "127.0.0.1:0", "--devices", (dir / "devices.json").string(), "--auth-key",
         "K:T:" + (dir / "team.p8").string(), "--cert", "unused.pem", "--key", "unused.key"});
    EXPECT_EQ(run.status, 2) << c.entry;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

}  // namespace
