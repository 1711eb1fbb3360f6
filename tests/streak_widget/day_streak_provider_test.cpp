#include "streak_widget/day_streak_provider.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "streak/streak_store.h"
#include "streak_widget/day_streak_widget.h"
#include "tests/support/temp_dir.h"

namespace streak_widget {
namespace {

using platform::Date;
using platform::UserDefaults;
using platform::widgets::Completion;
using platform::widgets::Timeline;
using platform::widgets::TimelineProviderContext;
using platform::widgets::TimelineReloadPolicy;

// The process-wide store reads one file for the whole test program; each test rewrites its contents.
class ProviderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    UserDefaults::setFileOverride(dir_->path() / "store.sqlite3");
  }
  void SetUp() override {
    writer_ = UserDefaults::suite(streak::appGroupIdentifier(), UserDefaults::Access::readWrite).value();
    for (const auto& key : writer_->allKeys()) EXPECT_TRUE(writer_->removeObject(key));
  }
  void TearDown() override { platform::setDeviceSettings({}); }

  static void setDevice(const char* now, const char* zone) {
    platform::DeviceSettings settings;
    settings.timeZoneId = zone;
    settings.localeId = "en_US";
    settings.fixedNow = platform::parseISO8601(now, zone);
    ASSERT_TRUE(settings.fixedNow) << now;
    platform::setDeviceSettings(settings);
  }
  void storeStreak(std::int64_t streak, const std::string& days) {
    EXPECT_TRUE(writer_->set(streak::StreakStore::kCurrentStreakKey, streak));
    EXPECT_TRUE(writer_->set(streak::StreakStore::kCompletedStreaksKey, platform::dataFromString(days)));
  }
  static Timeline<StreakEntry> timeline() {
    Completion<Timeline<StreakEntry>> completion;
    DayStreakProvider{}.getTimeline(TimelineProviderContext{}, completion);
    EXPECT_TRUE(completion.result());
    return *completion.result();
  }
  static std::string local(Date date) { return platform::formatISO8601(date, platform::currentTimeZoneId()); }

  static inline testing_support::TempDir* dir_ = nullptr;
  std::unique_ptr<UserDefaults> writer_;
};

TEST_F(ProviderTest, TimelineIsNowAndTheNextLocalMidnight) {
  struct Case {
    const char* zone;
    const char* now;
    const char* midnight;
  };
  const Case cases[] = {
      {"Europe/Berlin", "2026-12-13T23:59:59", "2026-12-14T00:00:00.000+01:00"},
      {"Europe/Berlin", "2026-12-13T00:00:00", "2026-12-14T00:00:00.000+01:00"},
      // Both daylight-saving change days: 23 and 25 real hours to the next midnight.
      {"Europe/Berlin", "2026-03-29T00:30:00", "2026-03-30T00:00:00.000+02:00"},
      {"Europe/Berlin", "2026-10-25T12:00:00", "2026-10-26T00:00:00.000+01:00"},
      {"America/New_York", "2026-03-08T10:00:00", "2026-03-09T00:00:00.000-04:00"},
      // Havana springs forward at midnight: that day begins at 01:00.
      {"America/Havana", "2026-03-07T18:00:00", "2026-03-08T01:00:00.000-04:00"},
      {"Asia/Kathmandu", "2026-06-01T23:00:00", "2026-06-02T00:00:00.000+05:45"},
  };
  storeStreak(4, R"([{"date":1,"isStreakFreeze":true}])");
  for (const Case& c : cases) {
    setDevice(c.now, c.zone);
    const auto result = timeline();
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[0].date, Date::now()) << c.zone << " " << c.now;
    EXPECT_EQ(local(result.entries[1].date), c.midnight) << c.zone << " " << c.now;
    EXPECT_EQ(result.policy.kind, TimelineReloadPolicy::Kind::after);
    EXPECT_EQ(result.policy.date, result.entries[1].date);
    for (const auto& entry : result.entries) {
      EXPECT_EQ(entry.currentStreak, 4);
      EXPECT_EQ(entry.completedStreaks, (std::vector<streak::StreakDateModel>{{Date(1), true}}));
    }
  }
}

// Zones whose rules changed after 2022, from the tz database's history: the offset of now and the next
// midnight. ICU 72's own copy of the rules (2022e) put each of them an hour off, or did not know the zone.
TEST_F(ProviderTest, TimelineFollowsRulesChangedSince2022) {
  struct Case {
    const char* zone;
    const char* now;
    const char* nowText;
    const char* midnight;
  };
  const Case cases[] = {
      // Egypt has had summer time again since 2023, from the last Friday of April, whose midnight is
      // skipped, to the last Thursday of October at 24:00, when the clock goes back to 23:00.
      {"Africa/Cairo", "2025-07-15T12:00", "2025-07-15T12:00:00.000+03:00", "2025-07-16T00:00:00.000+03:00"},
      {"Africa/Cairo", "2025-04-24T12:00", "2025-04-24T12:00:00.000+02:00", "2025-04-25T01:00:00.000+03:00"},
      {"Africa/Cairo", "2025-10-30T12:00", "2025-10-30T12:00:00.000+03:00", "2025-10-31T00:00:00.000+02:00"},
      // Mexico ended summer time in October 2022.
      {"America/Mexico_City", "2025-07-15T12:00", "2025-07-15T12:00:00.000-06:00",
       "2025-07-16T00:00:00.000-06:00"},
      // Kazakhstan became one zone, +05, at 00:00 on 2024-03-01: the clock went back to 23:00 of the 29th.
      {"Asia/Almaty", "2025-07-15T12:00", "2025-07-15T12:00:00.000+05:00", "2025-07-16T00:00:00.000+05:00"},
      {"Asia/Almaty", "2024-02-29T12:00", "2024-02-29T12:00:00.000+06:00", "2024-03-01T00:00:00.000+05:00"},
      // Paraguay stayed on -03 from October 2024.
      {"America/Asuncion", "2025-07-15T12:00", "2025-07-15T12:00:00.000-03:00",
       "2025-07-16T00:00:00.000-03:00"},
      // Greenland: -02 from 2023, with summer time at -01 from 2024; Ittoqqortoormiit joined it in 2024.
      {"America/Nuuk", "2025-07-15T12:00", "2025-07-15T12:00:00.000-01:00", "2025-07-16T00:00:00.000-01:00"},
      {"America/Nuuk", "2024-01-15T12:00", "2024-01-15T12:00:00.000-02:00", "2024-01-16T00:00:00.000-02:00"},
      {"America/Scoresbysund", "2025-01-15T12:00", "2025-01-15T12:00:00.000-02:00",
       "2025-01-16T00:00:00.000-02:00"},
      // A zone the database added in 2022.
      {"America/Ciudad_Juarez", "2025-07-15T12:00", "2025-07-15T12:00:00.000-06:00",
       "2025-07-16T00:00:00.000-06:00"},
  };
  for (const Case& c : cases) {
    setDevice(c.now, c.zone);
    const auto result = timeline();
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(local(result.entries[0].date), c.nowText) << c.zone;
    EXPECT_EQ(local(result.entries[1].date), c.midnight) << c.zone << " " << c.now;
  }
}

TEST_F(ProviderTest, PlaceholderIgnoresTheStoreAndSnapshotReadsIt) {
  storeStreak(9, R"([{"date":1,"isStreakFreeze":false}])");
  setDevice("2026-12-13T10:00:00", "UTC");
  const StreakEntry placeholder = DayStreakProvider{}.placeholder({});
  EXPECT_EQ(placeholder.date, Date::now());
  EXPECT_EQ(placeholder.currentStreak, 0);
  EXPECT_TRUE(placeholder.completedStreaks.empty());

  Completion<StreakEntry> snapshot;
  DayStreakProvider{}.getSnapshot({}, snapshot);
  ASSERT_TRUE(snapshot.result());
  EXPECT_EQ(snapshot.result()->currentStreak, 9);
  EXPECT_EQ(snapshot.result()->completedStreaks.size(), 1u);
}

TEST_F(ProviderTest, EmptyStoreGivesZeroEverywhere) {
  setDevice("2026-12-13T10:00:00", "UTC");
  for (const auto& entry : timeline().entries) {
    EXPECT_EQ(entry.currentStreak, 0);
    EXPECT_TRUE(entry.completedStreaks.empty());
  }
}

TEST(DayStreakWidget, Configuration) {
  const auto configuration = DayStreakWidget{}.body();
  EXPECT_EQ(configuration.kind(), "DayStreakWidget");
  EXPECT_EQ(configuration.displayName(), "Streak Widget");
  EXPECT_EQ(configuration.descriptionText(), "Shows your current streak and recent days.");
  using platform::widgets::WidgetFamily;
  EXPECT_EQ(configuration.families(), (std::vector{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
}

TEST(Completion, AcceptsOnlyTheFirstValue) {
  Completion<int> completion;
  completion(1);
  completion(2);
  EXPECT_EQ(completion.result(), 1);
}

}  // namespace
}  // namespace streak_widget
