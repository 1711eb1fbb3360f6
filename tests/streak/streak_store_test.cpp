#include "streak/streak_store.h"

#include <gtest/gtest.h>

#include "platform/foundation/json.h"
#include "tests/support/temp_dir.h"

namespace streak {
namespace {

using platform::Data;
using platform::Date;
using platform::UserDefaults;

Data bytes(std::string_view text) { return platform::dataFromString(text); }

class StreakStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writer_ = UserDefaults::open("group.test", dir_ / "s.sqlite3", UserDefaults::Access::readWrite).value();
    store_ = std::make_unique<StreakStore>(UserDefaults::open("group.test", dir_ / "s.sqlite3").value());
  }
  testing_support::TempDir dir_;
  std::unique_ptr<UserDefaults> writer_;
  std::unique_ptr<StreakStore> store_;
};

TEST_F(StreakStoreTest, NothingStoredGivesZeroAndNoDays) {
  auto snapshot = store_->fetchStreak();
  EXPECT_EQ(snapshot.currentStreak, 0);
  EXPECT_TRUE(snapshot.completedStreaks.empty());
}

TEST_F(StreakStoreTest, DecodesTheDaysStrictly) {
  struct Case {
    const char* name;
    std::string json;
    std::vector<StreakDateModel> expected;
  };
  const std::vector<Case> cases = {
      {"empty array", "[]", {}},
      {"two records in order",
       R"([{"date":10,"isStreakFreeze":false},{"date":5.5,"isStreakFreeze":true}])",
       {{Date(10), false}, {Date(5.5), true}}},
      {"extra keys ignored", R"([{"id":"x","date":1,"isStreakFreeze":true,"note":null}])", {{Date(1), true}}},
      {"duplicates kept in order",
       R"([{"date":3,"isStreakFreeze":false},{"date":3,"isStreakFreeze":true}])",
       {{Date(3), false}, {Date(3), true}}},
      {"fraction of .5 kept",
       R"([{"date":-978307200.5,"isStreakFreeze":false}])",
       {{Date(-978307200.5), false}}},
      {"missing isStreakFreeze", R"([{"date":1,"isStreakFreeze":false},{"date":2}])", {}},
      {"missing date", R"([{"isStreakFreeze":false}])", {}},
      {"1 for a boolean", R"([{"date":1,"isStreakFreeze":1}])", {}},
      {"date as text", R"([{"date":"2026-12-13","isStreakFreeze":false}])", {}},
      {"null date", R"([{"date":null,"isStreakFreeze":false}])", {}},
      {"element not an object", R"([{"date":1,"isStreakFreeze":false}, 3])", {}},
      {"top level not an array", R"({"date":1,"isStreakFreeze":false})", {}},
      {"not JSON", "[{date:1}", {}},
      {"key case differs", R"([{"Date":1,"isStreakFreeze":false}])", {}},
      {"nested values of other keys ignored",
       R"([{"date":2,"tags":[{"a":[1,{"b":null}]},"x"],"isStreakFreeze":false,"o":{}}])",
       {{Date(2), false}}},
      {"a repeated key counts with its last value",
       R"([{"date":"x","isStreakFreeze":1,"date":4,"isStreakFreeze":true}])",
       {{Date(4), true}}},
      {"a repeated key's last value mistyped", R"([{"date":4,"isStreakFreeze":true,"date":[4]}])", {}},
      {"an object as the flag", R"([{"date":4,"isStreakFreeze":{"v":true}}])", {}},
      {"nested array element", R"([[{"date":1,"isStreakFreeze":false}]])", {}},
      {"scalar top level", "5", {}},
      {"junk after the array", R"([{"date":1,"isStreakFreeze":false}] [])", {}},
      {"ignored value nested past the bound",
       "[{\"date\":1,\"isStreakFreeze\":false,\"x\":" + std::string(100, '[') + std::string(100, ']') + "}]",
       {}},
  };
  EXPECT_TRUE(writer_->set(StreakStore::kCurrentStreakKey, std::int64_t{7}));
  for (const Case& c : cases) {
    EXPECT_TRUE(writer_->set(StreakStore::kCompletedStreaksKey, bytes(c.json)));
    auto snapshot = store_->fetchStreak();
    EXPECT_EQ(snapshot.completedStreaks, c.expected) << c.name;
    EXPECT_EQ(snapshot.currentStreak, 7) << c.name << ": the streak survives a bad list";
  }
}

TEST_F(StreakStoreTest, ANulAndJunkAfterTheArrayEmptyTheList) {
  using namespace std::string_literals;
  EXPECT_TRUE(writer_->set(StreakStore::kCompletedStreaksKey,
                           bytes("[{\"date\":1,\"isStreakFreeze\":false}]\0junk"s)));
  EXPECT_TRUE(store_->fetchStreak().completedStreaks.empty());
}

TEST_F(StreakStoreTest, AValueLongerThanTheCapCountsAsUnreadable) {
  // A valid list padded with blanks to exactly the cap, 1 MiB, decodes; one byte more and it is not read at
  // all. The cap is written out here so that a change of the constant fails this test.
  constexpr std::size_t kCap = 1'048'576;
  EXPECT_EQ(StreakStore::kMaxCompletedStreaksBytes, kCap);
  const std::string record = R"([{"date":1,"isStreakFreeze":false}])";
  std::string atCap = record + std::string(kCap - record.size(), ' ');
  EXPECT_TRUE(writer_->set(StreakStore::kCurrentStreakKey, std::int64_t{2}));
  EXPECT_TRUE(writer_->set(StreakStore::kCompletedStreaksKey, bytes(atCap)));
  EXPECT_EQ(store_->fetchStreak().completedStreaks.size(), 1u);
  EXPECT_TRUE(writer_->set(StreakStore::kCompletedStreaksKey, bytes(atCap + " ")));
  const auto snapshot = store_->fetchStreak();
  EXPECT_TRUE(snapshot.completedStreaks.empty());
  EXPECT_EQ(snapshot.currentStreak, 2);
}

TEST_F(StreakStoreTest, TextWhereDataBelongsGivesNoDays) {
  EXPECT_TRUE(
      writer_->set(StreakStore::kCompletedStreaksKey, std::string(R"([{"date":1,"isStreakFreeze":false}])")));
  EXPECT_TRUE(store_->fetchStreak().completedStreaks.empty());
}

TEST_F(StreakStoreTest, StreakIsReturnedAsStored) {
  for (std::int64_t value : {std::int64_t{-3}, std::int64_t{0}, INT64_MAX}) {
    EXPECT_TRUE(writer_->set(StreakStore::kCurrentStreakKey, value));
    EXPECT_EQ(store_->fetchStreak().currentStreak, value);
  }
}

TEST(StreakDateModel, CodingAndConstruction) {
  EXPECT_EQ(StreakDateModel::make(std::nullopt, true), std::nullopt);
  EXPECT_EQ(StreakDateModel::make(Date(4), true), (StreakDateModel{Date(4), true}));
  const StreakDateModel epoch{Date::unixTimestamp(0), false};
  EXPECT_EQ(encode(epoch).dump(), R"({"date":-978307200.0,"isStreakFreeze":false})");
  EXPECT_EQ(decodeStreakDateModel(encode(epoch)), epoch);
  EXPECT_EQ(std::hash<StreakDateModel>{}({Date(0.0), true}),
            std::hash<StreakDateModel>{}({Date(-0.0), true}));
}

}  // namespace
}  // namespace streak
