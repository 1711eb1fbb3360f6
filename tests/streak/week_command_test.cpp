#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "streak/streak_store.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace streak {
namespace {

using testing_support::runProgram;

// A shared store as the containing app writes it: the streak days as JSON bytes under "completed_streaks".
std::string writeStore(const testing_support::TempDir& dir, const std::string& completedStreaksJson) {
  const auto file = dir / "suite.sqlite3";
  // The handle is local to this function, so it is released before the path is returned and before
  // a test starts the program that reads the file.
  auto defaults =
      platform::UserDefaults::open(appGroupIdentifier(), file, platform::UserDefaults::Access::readWrite)
          .value();
  platform::Data bytes;
  for (char c : completedStreaksJson) bytes.push_back(static_cast<std::byte>(c));
  EXPECT_TRUE(defaults->set(StreakStore::kCompletedStreaksKey, bytes));
  return file.string();
}

TEST(WeekCommand, PrintsTheWeekWithLettersTodayAndStatusFromTheStore) {
  testing_support::TempDir dir;
  // Unix 1774440000 is 2026-03-25 12:00 UTC, 1774357200 is 2026-03-24 13:00 UTC; minus 978307200 each.
  const std::string store = writeStore(
      dir, R"([{"date": 796132800, "isStreakFreeze": false}, {"date": 796050000, "isStreakFreeze": true}])");
  // In Berlin the two stored instants are 13:00 on the 25th and 14:00 on the 24th, so each falls
  // well inside its own day.
  const auto result = runProgram("widget-host", {"week", "--now", "2026-03-25T18:00", "--time-zone",
                                                 "Europe/Berlin", "--locale", "de_DE", "--store", store});
  ASSERT_EQ(result.status, 0) << result.err;
  // A frozen day also counts as completed, as the 24th shows. Daylight saving starts on the 29th,
  // but only at 02:00, so that day's midnight still has the offset +01:00.
  const platform::Json expected = platform::Json::parse(R"([
    {"date": "2026-03-23T00:00:00.000+01:00", "weekday": "M", "isToday": false, "completed": false, "freeze": false},
    {"date": "2026-03-24T00:00:00.000+01:00", "weekday": "D", "isToday": false, "completed": true, "freeze": true},
    {"date": "2026-03-25T00:00:00.000+01:00", "weekday": "M", "isToday": true, "completed": true, "freeze": false},
    {"date": "2026-03-26T00:00:00.000+01:00", "weekday": "D", "isToday": false, "completed": false, "freeze": false},
    {"date": "2026-03-27T00:00:00.000+01:00", "weekday": "F", "isToday": false, "completed": false, "freeze": false},
    {"date": "2026-03-28T00:00:00.000+01:00", "weekday": "S", "isToday": false, "completed": false, "freeze": false},
    {"date": "2026-03-29T00:00:00.000+01:00", "weekday": "S", "isToday": false, "completed": false, "freeze": false}
  ])");
  // Both sides are parsed, so the spacing of the printed text does not matter.
  EXPECT_EQ(platform::Json::parse(result.out), expected);
}

// The widget only reads the shared store: the WAL's side files the writer keeps are read as they are, never
// written, truncated or made again, and a write made between two reads is seen by the second.
TEST(WeekCommand, ReadsTheStoreWithoutWritingBesideIt) {
  testing_support::TempDir dir;
  const std::string store = writeStore(dir, "[]");
  auto stamp = [&](const char* suffix) {
    struct stat st {};
    if (::stat((store + suffix).c_str(), &st) != 0) return std::string("missing");
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  };
  const std::vector<std::string> week = {"week",        "--now",         "2026-03-25T18:00",
                                         "--time-zone", "Europe/Berlin", "--locale",
                                         "de_DE",       "--store",       store};
  for (const char* days : {"[]", R"([{"date": 796132800, "isStreakFreeze": false}])"}) {
    writeStore(dir, days);
    const std::string wal = stamp("-wal"), shm = stamp("-shm");
    ASSERT_NE(shm, "missing");
    const auto result = runProgram("widget-host", week);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(platform::Json::parse(result.out)[2]["completed"], std::string(days) != "[]") << days;
    EXPECT_EQ(stamp("-wal"), wal) << days;
    EXPECT_EQ(stamp("-shm"), shm) << days;
  }
}

TEST(WeekCommand, FollowsTheDeviceZoneAndLocale) {
  testing_support::TempDir dir;
  // The same instant and store in Samoa (Sunday first, Friday the 30th never happened) and in Hindi.
  const std::string store = writeStore(dir, "[]");
  const auto apia = runProgram("widget-host", {"week", "--now", "2011-12-31T09:00", "--time-zone",
                                               "Pacific/Apia", "--locale", "en_US", "--store", store});
  ASSERT_EQ(apia.status, 0) << apia.err;
  const platform::Json week = platform::Json::parse(apia.out);
  // The days run from Sunday the 25th to Saturday the 31st without the 30th, so index 4 is
  // Thursday and index 5 is already Saturday, across the jump from -10:00 to +14:00. The assertion
  // ends the test on a shorter week, before those indexes are used.
  ASSERT_EQ(week.size(), 6u);
  EXPECT_EQ(week[4]["date"], "2011-12-29T00:00:00.000-10:00");
  EXPECT_EQ(week[5]["date"], "2011-12-31T00:00:00.000+14:00");
  EXPECT_EQ(week[5]["isToday"], true);

  // The expected Hindi letter is a consonant with its vowel sign, two code points, so cutting the
  // name after its first code point would fail here.
  const auto hindi = runProgram("widget-host", {"week", "--now", "2026-03-23T12:00", "--time-zone",
                                                "Asia/Kolkata", "--locale", "hi_IN", "--store", store});
  ASSERT_EQ(hindi.status, 0) << hindi.err;
  EXPECT_EQ(platform::Json::parse(hindi.out)[1]["weekday"], "सो");  // सोमवार, Monday, after Sunday
}

// The week follows the localization that runs: on an Egyptian phone that prefers Arabic, Arabic letters
// from Saturday; preferring a language the app lacks (Swahili), English letters, still from Saturday.
TEST(WeekCommand, FollowsTheRunningLocalization) {
  testing_support::TempDir dir;
  const std::string store = writeStore(dir, "[]");
  struct Case {
    std::vector<std::string> languages;
    const char* saturday;
    const char* sunday;
  };
  // Without --languages the letters follow the Arabic locale. In "sw,ar" the unsupported first
  // choice is passed over for the second; with "sw" alone no listed language is left and English
  // steps in. The first day stays Saturday throughout, because it comes from the region and not
  // from the language.
  const Case cases[] = {
      {{}, "س", "ح"}, {{"--languages", "sw,ar"}, "س", "ح"}, {{"--languages", "sw"}, "S", "S"}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"week",     "--now", "2026-03-25T12:00", "--time-zone", "Africa/Cairo",
                                  "--locale", "ar_EG", "--store",          store};
    args.insert(args.end(), c.languages.begin(), c.languages.end());
    const auto result = runProgram("widget-host", args);
    ASSERT_EQ(result.status, 0) << result.err;
    const platform::Json week = platform::Json::parse(result.out);
    EXPECT_EQ(week[0]["weekday"], c.saturday) << week;
    EXPECT_EQ(week[1]["weekday"], c.sunday) << week;
  }
  // The doubled comma leaves an empty entry between two good ones, and the whole list is refused
  // rather than that entry skipped.
  const auto refused = runProgram("widget-host", {"week", "--languages", "en,,ar"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("is not a language"), std::string::npos) << refused.err;
}

TEST(WeekCommand, RefusesAnUnknownZone) {
  const auto result = runProgram("widget-host", {"week", "--time-zone", "Mars/Olympus_Mons"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("unknown time zone"), std::string::npos);
}

// Without --time-zone the zone comes from TZ in each form the C library reads; a TZ that names no zone is
// refused rather than read as UTC.
TEST(WeekCommand, TakesTheZoneFromTZOrRefusesIt) {
  testing_support::TempDir dir;
  const std::string store = writeStore(dir, "[]");
  // No --time-zone here, so the TZ given to the child process decides. With en_US the week of
  // Wednesday the 25th starts on Sunday the 22nd, the first date in each row below.
  const std::vector<std::string> args{"week",    "--now", "2026-03-25T12:00", "--locale", "en_US",
                                      "--store", store};
  struct Case {
    std::string tz;
    const char* firstDate;
  };
  // In the POSIX forms the number counts hours west of UTC, so its sign is the reverse of the
  // printed offset: "<-03>3" gives -03:00 and "CET-1" gives +01:00. The rule M3.5.0 means the last
  // Sunday of March, the 29th, so the 22nd is still on standard time.
  const Case cases[] = {
      {":Asia/Tokyo", "2026-03-22T00:00:00.000+09:00"},
      {"/usr/share/zoneinfo/America/Nuuk", "2026-03-22T00:00:00.000-02:00"},
      {"<-03>3", "2026-03-22T00:00:00.000-03:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-03-22T00:00:00.000+01:00"},
  };
  for (const Case& c : cases) {
    const auto result = runProgram("widget-host", args, {"TZ=" + c.tz});
    ASSERT_EQ(result.status, 0) << c.tz << ": " << result.err;
    EXPECT_EQ(platform::Json::parse(result.out)[0]["date"], c.firstDate) << c.tz;
  }
  // "CET-1CEST" names a summer time without saying when it applies, and "/etc/passwd" is a path to
  // something other than zone data. The loop variable is a std::string so that the joins with
  // literals below compile.
  for (const std::string tz : {"Mars/Olympus", "CET-1CEST", "/etc/passwd"}) {
    const auto result = runProgram("widget-host", args, {"TZ=" + tz});
    EXPECT_EQ(result.status, 2) << tz;
    EXPECT_NE(result.err.find("TZ \"" + tz + "\" names no time zone"), std::string::npos) << result.err;
  }
}

// The release of the database in use is the one its tzdata.zi states; without a database, ICU's own rules.
TEST(WidgetHost, VersionNamesWhereTheTimeZoneRulesComeFrom) {
  // An empty TZDIR is treated like an unset one, and both fall back to the usual system directory.
  const char* tzdir = std::getenv("TZDIR");
  const std::string database = tzdir != nullptr && *tzdir != '\0' ? tzdir : "/usr/share/zoneinfo";
  std::string firstLine;
  // If the file cannot be opened the line stays empty, and the next assertion stops the test with
  // the directory in its message.
  std::getline(std::ifstream(database + "/tzdata.zi"), firstLine);
  // Finding the text at position 0 is a prefix test. The prefix is 10 characters long, which is
  // why substr(10) below yields just the release name.
  ASSERT_EQ(firstLine.rfind("# version ", 0), 0u) << "no tz database in " << database;
  const testing_support::TempDir empty;
  struct Case {
    std::string tzdir;
    std::string rules;
  };
  // The second row points TZDIR at an empty directory to stand for a machine without a database.
  // Both texts end at "ICU ", leaving open what follows it.
  const Case cases[] = {
      {database, "time-zone rules: tz database " + firstLine.substr(10) + " (" + database + "); ICU "},
      {empty.path().string(), "time-zone rules: ICU "},
  };
  for (const Case& c : cases) {
    const auto result = runProgram("widget-host", {"--version"}, {"TZDIR=" + c.tzdir});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("widget-host ", 0), 0u) << result.out;
    // The leading newline requires the rules to start a line of their own after the one with the
    // program's name.
    EXPECT_NE(result.out.find("\n" + c.rules), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace streak
