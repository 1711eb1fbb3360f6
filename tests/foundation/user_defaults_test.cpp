#include "platform/foundation/user_defaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testing_support::TempDir;

Data bytes(std::string_view text) { return platform::dataFromString(text); }

class UserDefaultsTest : public ::testing::Test {
 protected:
  std::unique_ptr<UserDefaults> writer() {
    return UserDefaults::open("group.test", dir_ / "suite.sqlite3", UserDefaults::Access::readWrite);
  }
  std::unique_ptr<UserDefaults> reader() { return UserDefaults::open("group.test", dir_ / "suite.sqlite3"); }
  TempDir dir_;
};

TEST_F(UserDefaultsTest, IntegerForKeyConvertsLikeThePlatform) {
  struct Case {
    DefaultsValue stored;
    std::int64_t expected;
  };
  const Case cases[] = {
      {std::int64_t{42}, 42},
      {std::int64_t{-3}, -3},
      {std::int64_t{INT64_MAX}, INT64_MAX},
      {true, 1},
      {false, 0},
      {2.67, 2},
      {-2.67, -2},
      {1e300, INT64_MAX},
      {std::string("123"), 123},
      {std::string("  -42 days"), -42},
      {std::string("+7"), 7},
      {std::string("days"), 0},
      {std::string("99999999999999999999"), INT64_MAX},
      {std::string("-99999999999999999999"), INT64_MIN},
      {bytes("5"), 0},
  };
  auto w = writer();
  auto r = reader();
  for (const Case& c : cases) {
    w->set("current_streak", c.stored);
    EXPECT_EQ(r->integerForKey("current_streak"), c.expected) << testing::PrintToString(c.expected);
  }
  EXPECT_EQ(r->integerForKey("absent"), 0);
}

TEST_F(UserDefaultsTest, DataForKeyAnswersOnlyDataValues) {
  auto w = writer();
  w->set("blob", bytes("[1,2]"));
  w->set("empty", Data{});
  w->set("text", std::string("[1,2]"));
  w->set("number", std::int64_t{1});
  auto r = reader();
  EXPECT_EQ(r->dataForKey("blob"), bytes("[1,2]"));
  EXPECT_EQ(r->dataForKey("empty"), Data{});
  EXPECT_EQ(r->dataForKey("text"), std::nullopt);
  EXPECT_EQ(r->dataForKey("number"), std::nullopt);
  EXPECT_EQ(r->dataForKey("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, ReaderOfAMissingFileSeesAnEmptySuiteAndLaterWritesWithoutReopening) {
  auto r = reader();
  EXPECT_EQ(r->integerForKey("current_streak"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "suite.sqlite3")) << "a reader must not create the store";
  writer()->set("current_streak", std::int64_t{3});
  EXPECT_EQ(r->integerForKey("current_streak"), 3);
  writer()->set("current_streak", std::int64_t{4});
  EXPECT_EQ(r->integerForKey("current_streak"), 4) << "reads must not be cached";
}

TEST_F(UserDefaultsTest, ReaderNeedsNoWriteAccessToTheContainer) {
  writer()->set("current_streak", std::int64_t{3});
  const auto filesBefore = std::distance(std::filesystem::directory_iterator(dir_.path()), {});
  std::filesystem::permissions(dir_.path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(reader()->integerForKey("current_streak"), 3);
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), filesBefore);
}

TEST_F(UserDefaultsTest, AFileThatIsNotAStoreGivesAbsentValuesAndOneLine) {
  std::ofstream(dir_ / "suite.sqlite3") << "this is not a database, just some text that is long enough";
  auto r = reader();
  testing::internal::CaptureStderr();
  EXPECT_EQ(r->integerForKey("current_streak"), 0);
  EXPECT_EQ(r->dataForKey("completed_streaks"), std::nullopt);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("suite.sqlite3"));
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(UserDefaultsSuiteName, InvalidNamesOpenNothing) {
  for (const char* name : {"", "NSGlobalDomain", "..", "group/../../etc", "group name"}) {
    EXPECT_EQ(UserDefaults::open(name, "/tmp/x.sqlite3"), nullptr) << name;
  }
  EXPECT_NE(UserDefaults::open("group.app.novalu.shared", "/tmp/x.sqlite3"), nullptr);
}

TEST(UserDefaultsSuiteName, DefaultFileLivesInTheGroupContainer) {
  setenv("APP_GROUP_CONTAINERS", "/srv/containers", 1);
  EXPECT_EQ(UserDefaults::defaultFile("group.a"),
            "/srv/containers/group.a/Library/Preferences/group.a.sqlite3");
  unsetenv("APP_GROUP_CONTAINERS");
}

TEST_F(UserDefaultsTest, AReaderNeverSeesHalfAWrite) {
  // Two large values that differ in every byte; a torn read would mix them or cut one short.
  const Data a(256 * 1024, std::byte{'a'});
  const Data b(256 * 1024, std::byte{'b'});
  writer()->set("completed_streaks", a);
  std::atomic<bool> done{false};
  std::thread writerThread([&] {
    auto w = writer();
    for (int i = 0; i < 60; ++i) {
      w->set("completed_streaks", i % 2 ? a : b);
      w->set("current_streak", std::int64_t{i});
    }
    done = true;
  });
  auto r = reader();
  int reads = 0;
  while (!done || reads < 5) {
    auto value = r->dataForKey("completed_streaks");
    ASSERT_TRUE(value);
    ASSERT_TRUE(*value == a || *value == b);
    ++reads;
  }
  writerThread.join();
}

}  // namespace
}  // namespace platform
