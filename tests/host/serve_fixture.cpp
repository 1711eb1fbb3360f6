#include "tests/host/serve_fixture.h"

#include <fstream>

#include "platform/foundation/user_defaults.h"

namespace serve_testing {
namespace {

constexpr const char* kAppGroup = "group.app.novalu.shared";

}  // namespace

std::string activityBody(const std::string& previous) {
  return R"({"attributes":)" + kAttributes + R"(,"state":)" + kState +
         (previous.empty() ? "" : R"(,"previousState":)" + previous) + "}";
}

std::string coverShown(const std::string& base, const std::string& address) {
  const std::string attributes =
      R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":1,)"
      R"("book_image_url_string":")" +
      address + R"("})";
  const auto reply = httpPostJson(base + "/v1/activities/FinishLessonActivityAttributes/render?format=layout",
                                  R"({"attributes":)" + attributes + R"(,"state":{"progress":0.5}})");
  if (reply.status != 200) return "status " + std::to_string(reply.status);
  for (const char* shown : {"\"image\": \"data\"", "\"image\": \"NovaluLogoSmall\""}) {
    if (reply.body.find(shown) != std::string::npos)
      return std::string(shown).substr(10, std::string(shown).size() - 11);
  }
  return "no image";
}

void ServeTest::SetUpTestSuite() {
  dir_ = new testing_support::TempDir();
  const auto values = *platform::parseJson(kStoredValues);
  auto store = platform::UserDefaults::open(kAppGroup, *dir_ / "store.sqlite3",
                                            platform::UserDefaults::Access::readWrite)
                   .value();
  EXPECT_TRUE(store->set("current_streak", values["current_streak"].get<std::int64_t>()));
  EXPECT_TRUE(store->set("completed_streaks", platform::dataFromString(values["completed_streaks"].dump())));
  std::ofstream(*dir_ / "attributes.json") << kAttributes;
  std::ofstream(*dir_ / "state.json") << kState;
  std::ofstream(*dir_ / "previous.json") << kPreviousState;
  server_ = new BackgroundProcess("widget-host", {"serve", "--listen", "127.0.0.1:0", "--workers", "2"},
                                  {"TZ=UTC", "LANG=en_US.UTF-8"});
  const auto line = server_->waitForLine("\"listening\"");
  ASSERT_TRUE(line) << server_->err();
  base_ = (*platform::parseJson(*line))["listening"].get<std::string>();
}

void ServeTest::TearDownTestSuite() {
  delete server_;
  delete dir_;
}

testing_support::TempDir* ServeTest::dir_ = nullptr;
BackgroundProcess* ServeTest::server_ = nullptr;
std::string ServeTest::base_;

}  // namespace serve_testing
