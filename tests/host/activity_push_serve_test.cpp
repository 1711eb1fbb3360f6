// The render service's Live Activity push routes against the real program on 127.0.0.1, compared byte for
// byte with `widget-host activity-push` for the same inputs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/json.h"
#include "tests/support/background_process.h"
#include "tests/support/http_client.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::httpPostJson;
using testing_support::runProgram;

const std::string kPushes = COMPANION_SOURCE_DIR "/resources/demo/pushes/";
// The order is part of the input: sequenceBody() joins the files in this order and the command
// line lists them in it, so both sides replay the same history.
const std::vector<std::string> kSequence = {"1-start.json", "2-update.json", "3-update.json",
                                            "4-update-late.json", "5-end.json"};
const std::string kRoute = "/v1/activities/FinishLessonActivityAttributes/pushes/";

using testing_support::readFile;

// Joins the raw file texts without parsing them, so the server gets the same payload text as the
// command line reads. body starts as "[", so a size above 1 means a payload is already in and a
// comma must come first.
std::string sequenceBody() {
  std::string body = "[";
  for (const auto& name : kSequence) body += (body.size() > 1 ? "," : "") + readFile(kPushes + name);
  return body + "]";
}

// The tests share one server process and its base address through the static members; dir_ is new
// for each test.
class ActivityPushServeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Port 0 lets the system pick a free port, so the real address has to be read from the line
    // the server prints. TZ=UTC matches the zone given to the command line below.
    server_ = new testing_support::BackgroundProcess("widget-host",
                                                     {"serve", "--listen", "127.0.0.1:0", "--workers", "2"},
                                                     {"TZ=UTC", "LANG=en_US.UTF-8"});
    const auto line = server_->waitForLine("\"listening\"");
    ASSERT_TRUE(line) << server_->err();
    base_ = (*platform::parseJson(*line))["listening"].get<std::string>();
  }
  static void TearDownTestSuite() { delete server_; }

  static testing_support::BackgroundProcess* server_;
  static std::string base_;
  testing_support::TempDir dir_;
};

testing_support::BackgroundProcess* ActivityPushServeTest::server_ = nullptr;
std::string ActivityPushServeTest::base_;

TEST_F(ActivityPushServeTest, AnswersAreByteIdenticalToTheCommandLine) {
  struct Case {
    std::string target;
    std::string body;
    std::vector<std::string> cli;  // after "activity-push"; "OUT.ext" marks a drawing written to a file
    int cliStatus;
    std::string contentType;
  };
  std::vector<std::string> replay = {"replay"};
  for (const auto& name : kSequence) replay.push_back(kPushes + name);
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {kRoute + "validate",
       readFile(kPushes + "1-start.json"),
       {"validate", kPushes + "1-start.json"},
       0,
       "application/json"},
      {kRoute + "validate?push-type=alert&topic=com.example.app",
       readFile(kPushes + "5-end.json"),
       {"validate", kPushes + "5-end.json", "--push-type", "alert", "--topic", "com.example.app"},
       1,
       "application/json"},
      {kRoute + "replay?at=2025-12-14T18:00:00&at=1765733300&at=2025-12-14T20:00:00Z&time-zone=Europe/Berlin",
       sequenceBody(),
       with(replay, {"--at", "2025-12-14T18:00:00", "--at", "1765733300", "--at", "2025-12-14T20:00:00Z",
                     "--time-zone", "Europe/Berlin"}),
       0, "application/json"},
      {kRoute + "replay?at=1765733300&arrival=1765731600&arrival=2025-12-14T17:40:00Z", sequenceBody(),
       with(replay, {"--at", "1765733300", "--arrival", "1765731600", "--arrival", "2025-12-14T17:40:00Z"}),
       0, "application/json"},
      {kRoute + "replay?at=1765733300&presentation=compact-trailing", sequenceBody(),
       with(replay, {"--at", "1765733300", "--presentation", "compact-trailing", "OUT.png"}), 0, "image/png"},
      {kRoute + "replay?at=1765733300&format=layout", sequenceBody(),
       with(replay, {"--at", "1765733300", "OUT.json"}), 0, "application/json"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"activity-push"};
    args.insert(args.end(), c.cli.begin(), c.cli.end());
    std::filesystem::path out;
    if (args.back().rfind("OUT", 0) == 0) {
      out = dir_ / ("expected" + args.back().substr(3));
      args.back() = "--out";
      args.push_back(out.string());
    }
    args.insert(args.begin() + 2, {"--time-zone", "UTC"});
    if (std::find(c.cli.begin(), c.cli.end(), "--time-zone") != c.cli.end())
      args.erase(args.begin() + 2, args.begin() + 4);
    const auto expected = runProgram("widget-host", args);
    ASSERT_EQ(expected.status, c.cliStatus) << expected.err;
    const auto reply = httpPostJson(base_ + c.target, c.body);
    ASSERT_EQ(reply.status, 200) << c.target << "\n" << reply.body;
    EXPECT_EQ(reply.contentType, c.contentType) << c.target;
    const std::string wanted = out.empty() ? expected.out : readFile(out);
    EXPECT_TRUE(reply.body == wanted) << c.target << ": " << reply.body << "\nthe CLI gave:\n"
                                      << wanted.substr(0, 2000);
  }
}

TEST_F(ActivityPushServeTest, NothingShownRefusalsAndCaps) {
  const auto gone = httpPostJson(base_ + kRoute + "replay?at=2025-12-14T18:30:00Z&presentation=lock-screen",
                                 sequenceBody());
  EXPECT_EQ(gone.status, 204);
  EXPECT_TRUE(gone.body.empty());
  struct Case {
    std::string target, body;
    int status;
    std::string message;
  };
  // Each message need only occur somewhere in the reply. Payloads are counted from 1, so the [] in
  // second place is "payload 2". An empty message is found in any body, which leaves just the
  // status to check for the 413, sent for 70 * 1024 = 71680 spaces, and for the 404.
  const Case cases[] = {
      {kRoute + "validate", "[1]", 400, "not a payload"},
      {kRoute + "validate?apns-topic=x", "{}", 400, "unknown parameter"},
      {kRoute + "replay", sequenceBody(), 400, "at=T"},
      {kRoute + "replay?at=soon", sequenceBody(), 400, "--at \\\"soon\\\""},
      {kRoute + "replay?at=1&at=2&format=png", sequenceBody(), 400, "exactly one at"},
      {kRoute + "replay?at=1", "[{\"aps\":{}},[]]", 400, "payload 2: not a payload"},
      {kRoute + "replay?at=1", "{}", 400, "JSON array"},
      {kRoute + "validate?topic=a&topic=b", "{}", 400, "given more than once"},
      {kRoute + "validate?push-type=", "{}", 400, "empty value"},
      {kRoute + "validate", std::string(70 * 1024, ' '), 413, ""},
      {"/v1/activities/DayStreakWidget/pushes/validate", "{}", 404, ""},
  };
  for (const Case& c : cases) {
    const auto reply = httpPostJson(base_ + c.target, c.body);
    EXPECT_EQ(reply.status, c.status) << c.target << "\n" << reply.body;
    EXPECT_NE(reply.body.find(c.message), std::string::npos) << c.target << "\n" << reply.body;
  }
}

}  // namespace
