#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "host_programs/command_routes.h"
#include "platform/foundation/json.h"
#include "tests/support/process.h"
#include "tests/support/raw_store.h"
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
  struct Call {
    std::vector<std::string> args;
    std::string says;  // a part of the one line on stderr
  };
  const Call widgetHostCalls[] = {
      {{"timeline", "--frobnicate"}, "--frobnicate"},
      {{"frobnicate"}, "unknown command \"frobnicate\" (commands: list, timeline"},
      {{}, "widget-host: "},
      {{"timeline", "--now", "tomorrow"}, "tomorrow"},
      {{"timeline", "--now", ""}, "--now"},
      {{"timeline", "--store", ""}, "--store"},
      {{"timeline", "--time-zone", ""}, "--time-zone"},
      {{"layout", "--locale", ""}, "--locale"},
      {{"layout", "--os-version", ""}, "--os-version"},
      {{"timeline", "--time-zone", "Mars/Olympus_Mons"}, "Mars"},
      {{"timeline", "NoSuchWidget"}, "NoSuchWidget"},
      {{"render", "FinishLessonActivityAttributes", "--frames", "3", "--out", "x"}, "--previous-state"},
      {{"layout", "--family", "tiny"}, "small, medium, large, extra-large, systemSmall, systemMedium"},
  };
  for (const auto& call : widgetHostCalls) {
    auto result = runProgram("widget-host", call.args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(call.args);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(call.says));
  }
}

TEST_F(CommandLineTest, AppDefaultsWritesReadsAndRefusesWithoutChangingTheStore) {
  ASSERT_EQ(appDefaults({"write", "k", "-string", "hello"}).status, 0);
  EXPECT_EQ(appDefaults({"read", "k"}).out, "string\thello\n");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"write", "k", "-data", "0g"},
                                             {"write", "k", "-data", "abc"},
                                             {"write", "k", "-integer", "12x"},
                                             {"write", "k", "-integer", ""},
                                             {"write", "k", "-integer", "99999999999999999999"},
                                             {"write", "k", "-bool", "maybe"},
                                             {"write", "k", "-float", "1"},
                                             {"write", "k", "-real", "nan"},
                                             {"write", "k", "-real", "-inf"},
                                             {"write", "k", "-real", "infinity"},
                                             {"write", "k", "-real", "1e999"},
                                             {"write", "k"},
                                             {"write"},
                                             {"frob"}}) {
    auto result = appDefaults(args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
  }
  EXPECT_EQ(appDefaults({"read", "k"}).out, "string\thello\n");
  ASSERT_EQ(appDefaults({"write", "b", "-data", "<00ff 10>"}).status, 0);
  EXPECT_EQ(appDefaults({"list"}).out, "b\tdata\t00ff10\nk\tstring\thello\n");
  EXPECT_EQ(appDefaults({"delete", "k"}).status, 0);
  const auto missing = appDefaults({"read", "k"});
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.err.rfind("app-defaults: no key \"k\" in ", 0), 0u) << missing.err;
  EXPECT_EQ(runProgram("app-defaults", {"--app-group", "../x", "list"}).status, 2);
  const auto unknown = runProgram("app-defaults", {"--store", store(), "frob"});
  EXPECT_THAT(unknown.err, HasSubstr("unknown command \"frob\" (commands: write, read, delete, list"));
  EXPECT_EQ(runProgram("app-defaults", {"--store", "", "list"}).status, 2);
}

TEST_F(CommandLineTest, ReadingAMissingStoreCreatesNothing) {
  const auto missing = dir_ / "container" / "Library" / "store.sqlite3";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {{{"read", "k"}, 3}, {{"list"}, 0}, {{"delete", "k"}, 3}};
  for (const Case& c : cases) {
    auto args = c.args;
    args.insert(args.begin(), {"--store", missing.string()});
    const auto result = runProgram("app-defaults", args);
    EXPECT_EQ(result.status, c.status) << c.args[0] << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "container"));
  EXPECT_EQ(runProgram("widget-host", {"timeline", "--store", missing.string()}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "container"));
}

TEST_F(CommandLineTest, StoresOfOtherWritersNeitherCrashNorHang) {
  // Rows a writer without the schema's constraints may leave: a NULL key, a NULL or unknown kind.
  testing_support::writeUnconstrainedStore(dir_ / "raw.sqlite3", {{std::nullopt, "integer", "1"},
                                                                  {"current_streak", std::nullopt, "4"},
                                                                  {"odd", "float", "2"},
                                                                  {"title", "string", "Deep Work"}});
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::string raw = (dir_ / "raw.sqlite3").string(), fifo = (dir_ / "fifo").string();

  for (const std::string& file : {raw, fifo}) {
    const auto quiet = runProgram("widget-host", {"timeline", "--store", file});
    ASSERT_EQ(quiet.status, 0) << file << ": " << quiet.err;
    EXPECT_EQ(platform::Json::parse(quiet.out)["entries"][0]["currentStreak"], 0) << file;
    EXPECT_EQ(quiet.err, "") << "the store produces no message unless asked";
  }
  const auto verbose = runProgram("widget-host", {"timeline", "--verbose", "--store", fifo});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_THAT(verbose.err, HasSubstr("not a regular file"));

  const auto list = runProgram("app-defaults", {"--store", raw, "list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "title\tstring\tDeep Work\n");
  EXPECT_THAT(list.err, HasSubstr("3 row(s) left out"));
  EXPECT_EQ(runProgram("app-defaults", {"--store", raw, "read", "current_streak"}).status, 3);
  for (const char* command : {"list", "read"}) {
    std::vector<std::string> args{"--store", fifo, command};
    if (std::string(command) == "read") args.push_back("k");
    const auto failed = runProgram("app-defaults", args);
    EXPECT_EQ(failed.status, 1) << command;
    EXPECT_EQ(lineCount(failed.err), 1) << failed.err;
    EXPECT_THAT(failed.err, HasSubstr("not a regular file"));
  }
}

TEST_F(CommandLineTest, OutputThatCannotBeWrittenIsAFailure) {
  ASSERT_EQ(appDefaults({"write", "k", "-string", "hello"}).status, 0);
  const std::vector<std::pair<std::string, std::vector<std::string>>> calls = {
      {"widget-host", {"list"}},
      {"widget-host", {"timeline", "--store", store()}},
      {"widget-host", {"layout", "--store", store()}},
      {"widget-host", {"--help"}},
      {"app-defaults", {"--store", store(), "read", "k"}},
      {"app-defaults", {"--store", store(), "list"}},
      {"app-defaults", {"--help"}},
  };
  for (const auto how : {testing_support::BrokenOutput::devFull, testing_support::BrokenOutput::closedPipe}) {
    for (const auto& [program, args] : calls) {
      const auto result = testing_support::runProgramWithBrokenOutput(program, args, how);
      const std::string call = program + " " + testing::PrintToString(args);
      EXPECT_EQ(result.status, 1) << call << ": " << result.err;
      EXPECT_EQ(lineCount(result.err), 1) << call << ": " << result.err;
      EXPECT_THAT(result.err, HasSubstr("cannot write the standard output")) << call;
    }
  }
}

// The words a help text lists under its "Subcommands:" heading.
std::set<std::string> subcommandsListed(const std::string& help) {
  std::set<std::string> names;
  std::istringstream lines(help.substr(help.find("Subcommands:")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.starts_with("  ")) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.insert(name);
  }
  return names;
}

// Each command's help exits 0, names the command and lists every option the command takes; and the table
// covers every command the programs list, so a command added without its help checked fails here.
TEST(CommandLineHelp, EveryCommandsHelpNamesItsOptions) {
  struct Case {
    std::string program;
    std::vector<std::string> words;  // the command, before --help
    std::vector<std::string> named;  // options and positionals its help must name
  };
  // The device every widget-host command fixes, and the options of every drawing command.
  const std::vector<std::string> device{"--now",       "--time-zone", "--locale",
                                        "--languages", "--store",     "--verbose"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), device.begin(), device.end());
    return more;
  };
  const std::vector<std::string> drawing{
      "--family",       "--device",     "--scale", "--os-version", "--resources",
      "--presentation", "--attributes", "--state", "--ca-file",    "kind"};
  auto drawingWith = [&](std::vector<std::string> more) {
    more.insert(more.begin(), drawing.begin(), drawing.end());
    return with(more);
  };
  const std::vector<Case> cases{
      {"widget-host", {}, {"--help", "--version"}},
      {"widget-host", {"list"}, with({})},
      {"widget-host", {"timeline"}, with({})},
      {"widget-host", {"snapshot"}, with({})},
      {"widget-host", {"placeholder"}, with({})},
      {"widget-host", {"week"}, with({})},
      {"widget-host", {"render"}, drawingWith({"--out", "--previous-state", "--frames"})},
      {"widget-host", {"layout"}, drawingWith({})},
      {"widget-host",
       {"preview"},
       with({"--out", "--attributes", "--state", "--device", "--scale", "--resources", "--ca-file"})},
      {"widget-host", {"activity-push"}, with({"--kind", "validate", "replay"})},
      {"widget-host", {"activity-push", "validate"}, {"--topic", "--push-type"}},
      {"widget-host",
       {"activity-push", "replay"},
       {"--at", "--out", "--presentation", "--device", "--scale", "--os-version", "--resources"}},
      {"widget-host",
       {"goldens"},
       with({"--cases", "--goldens", "--only", "--record-missing", "--failures", "--junit", "--report",
             "--resources", "--workers"})},
      {"widget-host",
       {"serve"},
       with({"--listen", "--socket-mode", "--workers", "--queue", "--deadline", "--read-timeout",
             "--idle-timeout", "--drain", "--resources", "--allow-cover-host", "--cover-cache-mb",
             "--signing-key-file", "--answer-cache-mb", "--ca-file", "--cover-proxy", "--max-connections",
             "--max-connections-per-client", "--max-waiting-answers-mb"})},
      {"widget-host", {"sign"}, with({"--key-file", "--key-id", "--expires-in", "--expires-at", "--body"})},
      {"widget-host",
       {"apns"},
       with({"--listen", "--devices", "--auth-key", "--cert", "--key", "--state", "--inspect",
             "--attachments-dir", "--service-time-limit", "--max-connections", "--max-streams",
             "--max-header-list", "--max-control-frames", "--version"})},
      {"app-defaults", {}, {"--store", "--app-group", "write", "read", "delete", "list", "seed-demo"}},
      {"app-defaults", {"write"}, {"-integer", "-real", "-bool", "-string", "-data", "-data-file"}},
      {"app-defaults", {"read"}, {"KEY"}},
      {"app-defaults", {"delete"}, {"KEY"}},
      {"app-defaults", {"list"}, {}},
      {"app-defaults", {"seed-demo"}, {}},
      {"push-media-service", {}, {"--verbose", "--time-limit", "--attachments-dir", "--ca-file", "deliver"}},
      {"push-media-service", {"deliver"}, {"FILE"}},
  };
  std::map<std::string, std::set<std::string>> covered;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.words;
    args.push_back("--help");
    const auto result = runProgram(c.program, args);
    std::string call = c.program;
    for (const auto& word : c.words) call += " " + word;
    EXPECT_EQ(result.status, 0) << call << ": " << result.err;
    EXPECT_THAT(result.out, HasSubstr("Usage: " + call + " ")) << call;
    for (const std::string& name : c.named) {
      // An option is listed as "  --name" (or "-h,--name"), a positional or a value form as a word of its
      // own.
      const bool listed = result.out.find(" " + name + " ") != std::string::npos ||
                          result.out.find("," + name + " ") != std::string::npos ||
                          result.out.find(" " + name + "\n") != std::string::npos;
      EXPECT_TRUE(listed) << call << " --help does not name " << name << ":\n" << result.out;
    }
    if (c.words.size() == 1) covered[c.program].insert(c.words.front());
  }
  for (const char* program : {"widget-host", "app-defaults", "push-media-service"}) {
    EXPECT_EQ(subcommandsListed(runProgram(program, {"--help"}).out), covered[program]) << program;
  }
}

// The launcher hands each timeline command to widget-host-timeline, which must answer it itself: alone in a
// folder, without the drawing program to hand anything on to, it answers each one's help. The launcher alone
// says which program it cannot start, in one line, with status 70.
TEST(HostPrograms, TheLauncherHandsTheTimelineCommandsToAProgramThatAnswersThem) {
  testing_support::TempDir dir;
  const char* timelineProgram = host_programs::programName(host_programs::HostProgram::timeline);
  for (const char* program : {timelineProgram, "widget-host"})
    std::filesystem::copy_file(testing_support::programPath(program), dir / program);
  const std::string timeline = (dir / timelineProgram).string();
  for (const auto& [command, program] : host_programs::kCommandRoutes) {
    if (program != host_programs::HostProgram::timeline || command.starts_with("--")) continue;
    const auto result = runProgram(timeline, {std::string(command), "--help"});
    EXPECT_EQ(result.status, 0) << command << ": " << result.err;
    EXPECT_THAT(result.out, HasSubstr(std::string(command))) << command;
  }

  std::filesystem::remove(timeline);
  const auto alone = runProgram((dir / "widget-host").string(), {"list"});
  EXPECT_EQ(alone.status, 70);
  EXPECT_EQ(alone.err, "widget-host: cannot start " + timeline + ": No such file or directory\n");
}

// One exec from the launcher to the program the table names: beside the launcher alone, that program answers
// each command's help, and help and a word no program knows go to the program that knows every command.
TEST(HostPrograms, TheLauncherStartsTheProgramTheTableNamesAndNoOther) {
  using host_programs::HostProgram;
  std::vector<std::pair<std::vector<std::string>, HostProgram>> lines;
  for (const auto& [command, program] : host_programs::kCommandRoutes) {
    if (!command.starts_with("--")) lines.push_back({{std::string(command), "--help"}, program});
  }
  lines.push_back({{"--help"}, HostProgram::apns});
  lines.push_back({{"--version"}, HostProgram::timeline});
  lines.push_back({{"no-such-command"}, HostProgram::apns});
  for (const auto& [args, program] : lines) {
    testing_support::TempDir dir;
    for (const char* name : {host_programs::programName(program), "widget-host"})
      std::filesystem::copy_file(testing_support::programPath(name), dir / name);
    const auto result = runProgram((dir / "widget-host").string(), args);
    const bool refused = args.front() == "no-such-command";
    EXPECT_EQ(result.status, refused ? 2 : 0) << args.front() << ": " << result.err;
    if (refused) {
      EXPECT_THAT(result.err, HasSubstr("apns")) << "the commands named beside the word";
    }
    if (args.front() == "--help") {
      EXPECT_THAT(result.out, HasSubstr("\n  apns ")) << "help lists every command";
    }
  }
}

}  // namespace
