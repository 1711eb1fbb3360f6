#include "platform/foundation/time_zone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/icu_time_zone.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/tz_database.h"
#include "tests/support/process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ScopedEnvironment;

// The Zone ("Z name ...") and Link ("L target name") lines of the database's tzdata.zi.
std::vector<std::vector<std::string>> tzdataLines(char kind) {
  std::ifstream in(tzDatabaseDirectory() + "/tzdata.zi");
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != kind || line[1] != ' ') continue;
    std::istringstream words(line.substr(2));
    out.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
  }
  return out;
}

TEST(TimeZone, EveryZoneAndLinkOfTheDatabaseIsReadFromIt) {
  const auto zones = tzdataLines('Z');
  const auto links = tzdataLines('L');
  ASSERT_GT(zones.size(), 300u) << "no tz database in " << tzDatabaseDirectory();
  for (const auto& zone : zones) {
    EXPECT_EQ(timeZoneSource(zone[0]), TimeZoneSource::tzDatabase) << zone[0];
  }
  // A link is its target under another name, at any instant.
  for (const auto& link : links) {
    ASSERT_EQ(link.size(), 2u);
    EXPECT_EQ(timeZoneSource(link[1]), TimeZoneSource::tzDatabase) << link[1];
    for (double unix : {-1e9, 0.0, 1.75e9, 2.5e9}) {
      EXPECT_EQ(timeZoneOffsetSeconds(link[1], Date::unixTimestamp(unix)),
                timeZoneOffsetSeconds(link[0], Date::unixTimestamp(unix)))
          << link[1] << " -> " << link[0] << " at " << unix;
    }
  }
}

TEST(TimeZone, OtherFormsComeAfterTheDatabaseAndTheRestIsRefused) {
  struct Case {
    const char* id;
    TimeZoneSource source;
  };
  const Case cases[] = {
      {"America/Ciudad_Juarez", TimeZoneSource::tzDatabase},  // added in 2022, after ICU 72's rules
      {"GMT+05:30", TimeZoneSource::icu},                     // ICU's own fixed offsets
      {"CET-1CEST,M3.5.0,M10.5.0/3", TimeZoneSource::posixRule},
      {"", TimeZoneSource::unknown},
      {"Mars/Olympus", TimeZoneSource::unknown},
      {"../../etc/passwd", TimeZoneSource::unknown},
      {"/usr/share/zoneinfo/Europe/Berlin", TimeZoneSource::unknown},  // a path is for TZ only
      {"right/Europe/Berlin", TimeZoneSource::unknown},  // counts leap seconds, which a Date does not
      {"CET-1CEST", TimeZoneSource::unknown},            // daylight time without its rules
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeZoneSource(c.id), c.source) << c.id;
    EXPECT_EQ(isKnownTimeZone(c.id), c.source != TimeZoneSource::unknown) << c.id;
  }
  const Date july = parseISO8601("2025-07-15T12:00:00Z", "UTC").value();
  EXPECT_EQ(timeZoneOffsetSeconds("GMT+05:30", july), 19800);
  EXPECT_EQ(timeZoneOffsetSeconds("CET-1CEST,M3.5.0,M10.5.0/3", july), 7200);
  EXPECT_EQ(timeZoneOffsetSeconds("Mars/Olympus", july), 0);
}

TEST(TimeZone, TZIsReadAsTheCLibraryReadsItOrRefused) {
  const std::string database = tzDatabaseDirectory();
  const testing_support::TempDir dir;
  std::filesystem::create_symlink(database + "/Asia/Tokyo", dir / "localtime");
  std::filesystem::copy_file(database + "/Asia/Tokyo", dir / "copy-of-tokyo");
  struct Case {
    std::string tz;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", "Europe/Berlin"},
      {database + "/Europe/Berlin", "Europe/Berlin"},
      {":" + database + "/US/Eastern", "US/Eastern"},
      {(dir / "localtime").string(), "Asia/Tokyo"},  // a link into the database, as /etc/localtime is
      {"EST5EDT", "EST5EDT"},                        // a file of that name comes first
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3"},
      // Without daylight time, the fixed offset in ICU's spelling: POSIX's "GMT+5" is five hours west.
      {"GMT+5", "GMT-05:00"},
      {"<+0545>-5:45", "GMT+05:45"},
      {"UTC0", "UTC"},
      {"Mars/Olympus", std::nullopt},
      {(dir / "copy-of-tokyo").string(), std::nullopt},  // a zone file outside the database
      {"/etc/passwd", std::nullopt},
      {"CET-1CEST", std::nullopt},
      {":", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(timeZoneIdFromTZ(c.tz), c.id) << c.tz;
}

TEST(TimeZone, WithoutADatabaseICUsRulesServe) {
  const testing_support::TempDir empty;
  const ScopedEnvironment noDatabase("TZDIR", empty.path().string());
  EXPECT_EQ(timeZoneSource("Europe/Berlin"), TimeZoneSource::icu);
  EXPECT_FALSE(isKnownTimeZone("America/Ciudad_Juarez"));
  EXPECT_GT(knownTimeZoneIds().size(), 400u);  // ICU's canonical ids
  const std::string description = timeZoneRulesDescription();
  EXPECT_EQ(description.rfind("ICU ", 0), 0u) << description;
  EXPECT_NE(description.find("no tz database in " + empty.path().string()), std::string::npos) << description;
}

TEST(TimeZone, TZDIRNamesTheDatabaseAndItsVersion) {
  // A database of one invented zone, compiled by the system's zic as the tzdata package's are.
  const testing_support::TempDir dir;
  std::ofstream(dir / "tzdata.zi") << "# version 2099z\nZ Test/Island 5 - +05\n";
  const auto zic =
      testing_support::runProgram("/usr/sbin/zic", {"-d", dir.path().string(), (dir / "tzdata.zi").string()});
  ASSERT_EQ(zic.status, 0) << zic.err;
  const ScopedEnvironment database("TZDIR", dir.path().string());
  EXPECT_EQ(timeZoneSource("Test/Island"), TimeZoneSource::tzDatabase);
  EXPECT_EQ(timeZoneOffsetSeconds("Test/Island", Date()), 18000);
  EXPECT_EQ(knownTimeZoneIds(), std::vector<std::string>{"Test/Island"});
  EXPECT_EQ(timeZoneSource("Europe/Berlin"), TimeZoneSource::icu);  // not in this database
  EXPECT_EQ(timeZoneRulesDescription().rfind("tz database 2099z (" + dir.path().string() + "); ICU ", 0), 0u)
      << timeZoneRulesDescription();
}

}  // namespace
}  // namespace platform
