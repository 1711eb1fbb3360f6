#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/json.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::HasSubstr;
using testing_support::runProgram;

int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CommandLineTest : public ::testing::Test {
 protected:
  std::string store() const { return (dir_ / "store.sqlite3").string(); }
  testing_support::ProcessResult appDefaults(std::vector<std::string> args) {
    args.insert(args.begin(), {"--store", store()});
    return runProgram("app-defaults", args);
  }
  testing_support::TempDir dir_;
};

TEST_F(CommandLineTest, TimelineOfAStoreWrittenByAppDefaults) {
  ASSERT_EQ(appDefaults({"write", "current_streak", "-integer", "3"}).status, 0);
  // 2026-12-12T12:00:00Z and a freeze a day earlier, as seconds since 2001.
  const std::string days =
      R"([{"date":818769600,"isStreakFreeze":false},{"date":818683200,"isStreakFreeze":true}])";
  std::string hex;
  for (unsigned char c : days) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  ASSERT_EQ(appDefaults({"write", "completed_streaks", "-data", hex}).status, 0);

  auto result = runProgram("widget-host", {"timeline", "--store", store(), "--now", "2026-12-13T23:59:59",
                                           "--time-zone", "America/New_York"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto json = platform::Json::parse(result.out);
  EXPECT_EQ(json["kind"], "DayStreakWidget");
  ASSERT_EQ(json["entries"].size(), 2u);
  EXPECT_EQ(json["entries"][0]["date"], "2026-12-13T23:59:59.000-05:00");
  EXPECT_EQ(json["entries"][1]["date"], "2026-12-14T00:00:00.000-05:00");
  EXPECT_EQ(json["entries"][1]["currentStreak"], 3);
  EXPECT_EQ(json["entries"][1]["completedStreaks"][0]["date"], "2026-12-12T07:00:00.000-05:00");
  EXPECT_EQ(json["entries"][1]["completedStreaks"][1]["isStreakFreeze"], true);
  EXPECT_EQ(json["reloadPolicy"]["after"], "2026-12-14T00:00:00.000-05:00");

  auto placeholder = runProgram("widget-host", {"placeholder", "DayStreakWidget", "--store", store()});
  ASSERT_EQ(placeholder.status, 0);
  EXPECT_EQ(platform::Json::parse(placeholder.out)["entries"][0]["currentStreak"], 0);
}

TEST_F(CommandLineTest, ListNamesTheBundlesWidgets) {
  auto result = runProgram("widget-host", {"list"});
  ASSERT_EQ(result.status, 0);
  const auto json = platform::Json::parse(result.out);
  EXPECT_EQ(json.back()["kind"], "DayStreakWidget");
  EXPECT_EQ(json.back()["families"], platform::Json::array({"systemSmall", "systemMedium"}));
}

TEST_F(CommandLineTest, BadInputGetsOneLineAndStatusTwo) {
  const std::vector<std::vector<std::string>> widgetHostCalls = {
      {"timeline", "--frobnicate"},
      {"frobnicate"},
      {},
      {"timeline", "--now", "tomorrow"},
      {"timeline", "--time-zone", "Mars/Olympus_Mons"},
      {"timeline", "NoSuchWidget"},
  };
  for (const auto& args : widgetHostCalls) {
    auto result = runProgram("widget-host", args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("widget-host: "));
  }
}

TEST_F(CommandLineTest, AppDefaultsWritesReadsAndRefusesWithoutChangingTheStore) {
  ASSERT_EQ(appDefaults({"write", "k", "-string", "hello"}).status, 0);
  EXPECT_EQ(appDefaults({"read", "k"}).out, "string\thello\n");
  for (const auto& args : std::vector<std::vector<std::string>>{{"write", "k", "-data", "0g"},
                                                                {"write", "k", "-data", "abc"},
                                                                {"write", "k", "-integer", "12x"},
                                                                {"write", "k", "-bool", "maybe"},
                                                                {"write", "k", "-float", "1"},
                                                                {"write", "k"},
                                                                {"frob"}}) {
    auto result = appDefaults(args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
  }
  EXPECT_EQ(appDefaults({"read", "k"}).out, "string\thello\n");
  ASSERT_EQ(appDefaults({"write", "b", "-data", "<00ff 10>"}).status, 0);
  EXPECT_EQ(appDefaults({"list"}).out, "b\tdata\t00ff10\nk\tstring\thello\n");
  EXPECT_EQ(appDefaults({"delete", "k"}).status, 0);
  EXPECT_EQ(appDefaults({"read", "k"}).status, 3);
  EXPECT_EQ(runProgram("app-defaults", {"--app-group", "../x", "list"}).status, 2);
}

TEST(CommandLineHelp, EveryCommandAnswersHelp) {
  for (const auto& [program, args] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{{"widget-host", {"--help"}},
                                                                     {"widget-host", {"timeline", "--help"}},
                                                                     {"app-defaults", {"--help"}}}) {
    auto result = runProgram(program, args);
    EXPECT_EQ(result.status, 0) << program;
    EXPECT_THAT(result.out, HasSubstr("sage")) << program;
  }
}

}  // namespace
