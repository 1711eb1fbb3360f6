#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/json.h"
#include "platform/notifications/apns_payload.h"
#include "platform/notifications/file_manager.h"
#include "platform/notifications/notification_content.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Json;
using platform::URL;
using namespace platform::notifications;

NotificationRequest requestOf(const std::string& payload) {
  auto parsed = requestFromPayload(payload);
  if (!parsed) ADD_FAILURE() << parsed.error();
  return parsed.value();
}

TEST(NotificationContent, MutableCopiesAreIndependentObjects) {
  const auto request = requestOf(R"({"aps":{"alert":{"title":"T","body":"B"}},"k":1})");
  auto first = request.content->mutableCopy();
  auto second = request.content->mutableCopy();
  ASSERT_NE(first.get(), second.get());
  first->setTitle("changed");
  first->setUserInfo(Json{{"k", 2}});
  EXPECT_EQ(second->title(), "T");
  EXPECT_EQ(request.content->title(), "T");
  EXPECT_EQ(second->userInfo()["k"], 1);
  auto frozen = first->copy();
  first->setBody("later");
  EXPECT_EQ(frozen->body(), "B");
}

TEST(ApnsPayload, AlertFieldsAndWholePayloadAsUserInfo) {
  const auto request = requestOf(
      R"({"Simulator Target Bundle":"app.novalu","aps":{"alert":{"title":"T","subtitle":"S","body":"B"},)"
      R"("badge":3,"sound":"default","thread-id":"lessons","category":"REMIND","mutable-content":1},)"
      R"("ab":{"att":{"url":"https://127.0.0.1/a.png","type":"png"}}})");
  const Json out = notificationContentJson(*request.content);
  EXPECT_EQ(out["title"], "T");
  EXPECT_EQ(out["subtitle"], "S");
  EXPECT_EQ(out["body"], "B");
  EXPECT_EQ(out["badge"], 3);
  EXPECT_EQ(out["sound"], "default");
  EXPECT_EQ(out["threadIdentifier"], "lessons");
  EXPECT_EQ(out["categoryIdentifier"], "REMIND");
  EXPECT_EQ(out["userInfo"]["ab"]["att"]["type"], "png");
  EXPECT_EQ(out["userInfo"]["Simulator Target Bundle"], "app.novalu");
  EXPECT_EQ(out["attachments"], Json::array());
  EXPECT_EQ(notificationContentJson(*requestOf(R"({"aps":{"alert":"just text"}})").content)["body"],
            "just text");
}

TEST(ApnsPayload, TextsThatAreNotPayloadsSayWhy) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {"{\"aps\": ", "not a JSON object"},
      {R"({"alert":"x"})", "not a notification payload: no \"aps\" dictionary"},
      {R"({"aps":"x"})", "not a notification payload: no \"aps\" dictionary"},
      {"{\"aps\":{},\"pad\":\"" + std::string(4096, 'x') + "\"}",
       "payload exceeds 4096 bytes, the most a remote notification carries"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = requestFromPayload(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), message);
  }
}

// Each row: a field as real payloads ship it with the wrong type, and the content the phone shows (the field
// read past as if missing, every other field kept).
TEST(ApnsPayload, FieldsOfAnotherTypeAreReadPast) {
  struct Case {
    const char* aps;
    Json expected;  // the members of notificationContentJson that the row is about
  };
  const Case cases[] = {
      {R"("badge":"1","alert":"B")", {{"body", "B"}}},
      {R"("badge":1.5,"alert":"B")", {{"body", "B"}}},
      {R"("badge":true)", Json::object()},
      {R"("badge":2.0)", {{"badge", 2}}},
      {R"("alert":{"title":"T","body":null})", {{"title", "T"}, {"body", ""}}},
      {R"("alert":{"title":7,"subtitle":["S"],"body":"B"})",
       {{"title", ""}, {"subtitle", ""}, {"body", "B"}}},
      {R"("alert":42,"badge":3)", {{"title", ""}, {"body", ""}, {"badge", 3}}},
      {R"("alert":["B"])", {{"body", ""}}},
      {R"("sound":{"critical":1,"volume":0.8},"alert":"B")", {{"body", "B"}}},
      {R"("sound":{"critical":1,"name":"chime.aiff","volume":0.8})", {{"sound", "chime.aiff"}}},
      {R"("sound":5)", Json::object()},
      {R"("thread-id":42,"category":"REMIND")", {{"threadIdentifier", ""}, {"categoryIdentifier", "REMIND"}}},
      {R"("category":{"id":"x"},"thread-id":"t")", {{"categoryIdentifier", ""}, {"threadIdentifier", "t"}}},
      {R"("mutable-content":"1","alert":"B")", {{"body", "B"}}},
      {R"("content-available":"yes","interruption-level":3)", Json::object()},
  };
  for (const auto& c : cases) {
    const std::string payload = std::string(R"({"aps":{)") + c.aps + "}}";
    auto parsed = requestFromPayload(payload);
    ASSERT_TRUE(parsed) << payload << ": " << parsed.error();
    const Json out = notificationContentJson(*parsed->content);
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(out[key], value) << payload << " " << key;
    EXPECT_EQ(out.contains("badge"), c.expected.contains("badge")) << payload;
    EXPECT_EQ(out.contains("sound"), c.expected.contains("sound")) << payload;
    EXPECT_EQ(out["userInfo"], Json::parse(payload)) << "the payload reaches the service whole";
  }
}

TEST(FileManager, MovesButNeverReplaces) {
  testing_support::TempDir dir;
  std::ofstream(dir / "a.tmp") << "one";
  std::ofstream(dir / "taken.png") << "two";
  auto& files = FileManager::defaultManager();
  auto error = files.moveItem(URL::fileURLWithPath((dir / "a.tmp").string()),
                              URL::fileURLWithPath((dir / "taken.png").string()));
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(std::filesystem::exists(dir / "a.tmp"));
  EXPECT_FALSE(files.moveItem(URL::fileURLWithPath((dir / "a.tmp").string()),
                              URL::fileURLWithPath((dir / "a.tmp.png").string())));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.tmp"));
  EXPECT_TRUE(files.moveItem(URL::fileURLWithPath((dir / "missing").string()),
                             URL::fileURLWithPath((dir / "other").string())));
}

TEST(FileManager, MovesAcrossFileSystems) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system at /dev/shm";
  testing_support::TempDir dir;
  std::ofstream(dir / "a.tmp") << media_fixtures::png();
  const auto target =
      std::filesystem::path("/dev/shm") / ("move-test-" + dir.path().filename().string() + ".png");
  ASSERT_FALSE(FileManager::defaultManager().moveItem(URL::fileURLWithPath((dir / "a.tmp").string()),
                                                      URL::fileURLWithPath(target.string())));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.tmp"));
  EXPECT_EQ(std::filesystem::file_size(target), media_fixtures::png().size());
  std::filesystem::remove(target);
}

}  // namespace
