#include "platform/notifications/extension_runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "platform/notifications/apns_payload.h"
#include "platform/notifications/url_session.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::URL;
using namespace platform::notifications;
namespace fs = std::filesystem;

// A service whose behaviour each test writes.
class ScriptedService : public NotificationServiceExtension {
 public:
  std::function<void(const NotificationRequest&, ContentHandler)> onRequest;
  std::function<void()> onExpiry;
  int expiryCalls = 0;
  ContentHandler handler;

  void didReceiveNotificationRequest(const NotificationRequest& request,
                                     ContentHandler contentHandler) override {
    handler = contentHandler;
    if (onRequest) onRequest(request, contentHandler);
  }
  void serviceExtensionTimeWillExpire() override {
    ++expiryCalls;
    if (onExpiry) onExpiry();
  }
};

class ExtensionRuntimeTest : public ::testing::Test {
 protected:
  RuntimeSettings settings() {
    RuntimeSettings s;
    s.timeLimitSeconds = 30;  // long: expiry in these tests comes only from expireNow
    s.expiryGraceSeconds = 0;
    s.attachmentsDirectory = (store.path() / "Attachments").string();
    return s;
  }
  PrincipalClassFactory factoryFor(std::shared_ptr<ScriptedService> service) {
    return [service] { return service; };
  }
  std::shared_ptr<MutableNotificationContent> contentTitled(const std::string& title) {
    auto content = request.content->mutableCopy();
    content->setTitle(title);
    return content;
  }

  testing_support::TempDir store;
  NotificationRequest request =
      requestFromPayload(R"({"aps":{"alert":{"title":"original","body":"B"}}})").value();
};

TEST_F(ExtensionRuntimeTest, FirstDeliveryWinsAndLaterOnesAreIgnored) {
  ExtensionRuntime runtime(settings());
  auto service = std::make_shared<ScriptedService>();
  service->onRequest = [&](const NotificationRequest&, ContentHandler handler) {
    auto first = contentTitled("first");
    handler(first);
    first->setTitle("changed after delivery");
    handler(contentTitled("second"));
  };
  const ServedNotification served = runtime.serve(request, factoryFor(service));
  EXPECT_EQ(served.source, DeliverySource::service);
  EXPECT_EQ(served.content->title(), "first");
  EXPECT_EQ(service->expiryCalls, 0);
  service->handler(contentTitled("after the end"));  // a late completion: no effect, no crash
}

TEST_F(ExtensionRuntimeTest, TimeLimitCallsExpiryAndTakesWhatItDelivers) {
  ExtensionRuntime runtime(settings());
  auto service = std::make_shared<ScriptedService>();
  service->onExpiry = [&] { service->handler(contentTitled("at expiry")); };
  runtime.expireNow();
  const ServedNotification served = runtime.serve(request, factoryFor(service));
  EXPECT_EQ(service->expiryCalls, 1);
  EXPECT_EQ(served.source, DeliverySource::afterExpiry);
  EXPECT_EQ(served.content->title(), "at expiry");
}

TEST_F(ExtensionRuntimeTest, ServiceThatNeverDeliversLeavesTheOriginalContent) {
  ExtensionRuntime runtime(settings());
  auto service = std::make_shared<ScriptedService>();
  runtime.expireNow();
  const ServedNotification served = runtime.serve(request, factoryFor(service));
  EXPECT_EQ(served.source, DeliverySource::systemFallback);
  EXPECT_EQ(served.content->title(), "original");
}

// The files in the attachment store, hidden ones included.
std::vector<fs::path> storeFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
  return files;
}

TEST_F(ExtensionRuntimeTest, AcceptedAttachmentsMoveIntoTheStoreAndSpoiledOnesAreDropped) {
  ExtensionRuntime runtime(settings());
  const fs::path good = fs::path(runtime.temporaryDirectory()) / "good.tmp.png";
  const fs::path spoiled = fs::path(runtime.temporaryDirectory()) / "spoiled.tmp.png";
  std::ofstream(good, std::ios::binary) << media_fixtures::png();
  std::ofstream(spoiled, std::ios::binary) << media_fixtures::png();
  auto service = std::make_shared<ScriptedService>();
  service->onRequest = [&](const NotificationRequest&, ContentHandler handler) {
    auto content = contentTitled("enriched");
    content->setAttachments(
        {NotificationAttachment::attachmentWithIdentifier("", URL::fileURLWithPath(good)).value(),

         NotificationAttachment::attachmentWithIdentifier("b", URL::fileURLWithPath(spoiled)).value()});
    std::ofstream(spoiled, std::ios::binary) << "no longer a picture";  // changed after the check
    handler(content);
  };
  const ServedNotification served = runtime.serve(request, factoryFor(service));
  ASSERT_EQ(served.content->attachments().size(), 1u);
  const auto& attachment = served.content->attachments()[0];
  EXPECT_EQ(fs::path(attachment.url().path()).parent_path(), store.path() / "Attachments");
  EXPECT_EQ(fs::path(attachment.url().path()).extension(), ".png");
  EXPECT_EQ(attachment.type(), "public.png");
  // Named but not yet in place: the delivery has not been handed over.
  EXPECT_FALSE(fs::exists(attachment.url().path()));
  EXPECT_TRUE(runtime.commitAttachments().empty());
  EXPECT_EQ(storeFiles(store.path() / "Attachments"), std::vector<fs::path>{attachment.url().path()});
  EXPECT_FALSE(fs::exists(good));
}

TEST_F(ExtensionRuntimeTest, AttachmentsNotCommittedLeaveTheStoreAsItWas) {
  fs::path downloaded;
  {
    ExtensionRuntime runtime(settings());
    downloaded = fs::path(runtime.temporaryDirectory()) / "cover.tmp.png";
    std::ofstream(downloaded, std::ios::binary) << media_fixtures::png();
    auto service = std::make_shared<ScriptedService>();
    service->onRequest = [&](const NotificationRequest&, ContentHandler handler) {
      auto content = contentTitled("enriched");
      content->setAttachments(
          {NotificationAttachment::attachmentWithIdentifier("", URL::fileURLWithPath(downloaded)).value()});
      handler(content);
    };
    ASSERT_EQ(runtime.serve(request, factoryFor(service)).content->attachments().size(), 1u);
    runtime.removeLeftovers();
    EXPECT_TRUE(runtime.commitAttachments().empty());  // nothing left to commit
  }
  EXPECT_EQ(storeFiles(store.path() / "Attachments"), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(downloaded));
}

// A delivery that attaches one downloaded picture.
std::shared_ptr<ScriptedService> attachingService(const fs::path& downloaded,
                                                  std::shared_ptr<MutableNotificationContent> content) {
  auto service = std::make_shared<ScriptedService>();
  service->onRequest = [downloaded, content](const NotificationRequest&, ContentHandler handler) {
    content->setAttachments(
        {NotificationAttachment::attachmentWithIdentifier("", URL::fileURLWithPath(downloaded)).value()});
    handler(content);
  };
  return service;
}

TEST_F(ExtensionRuntimeTest, AStoreAnotherUserOwnsOrCanWriteIsRefusedAndTheContentGoesUnaltered) {
  if (!testing_support::canActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
  const fs::path shared = testing_support::sharedFolder(store.path(), "shared");
  const fs::path theirs = shared / "theirs", open = store.path() / "open";
  ASSERT_TRUE(testing_support::asOtherUser([&] { return ::mkdir(theirs.c_str(), 0755) == 0; }));
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  for (const fs::path& folder : {theirs, open}) {
    RuntimeSettings s = settings();
    s.attachmentsDirectory = folder.string();
    ExtensionRuntime runtime(s);
    const fs::path downloaded = fs::path(runtime.temporaryDirectory()) / "cover.tmp.png";
    std::ofstream(downloaded, std::ios::binary) << media_fixtures::png();
    const ServedNotification served =
        runtime.serve(request, factoryFor(attachingService(downloaded, contentTitled("enriched"))));
    EXPECT_EQ(served.content->title(), "original") << folder;
    EXPECT_TRUE(served.content->attachments().empty()) << folder;
    EXPECT_TRUE(runtime.commitAttachments().empty());
    EXPECT_EQ(storeFiles(folder), std::vector<fs::path>{}) << folder;
  }
}

// Downloads on the store's own file system, and on another one, as a tmpfs /tmp and a home on disk are.
TEST_F(ExtensionRuntimeTest, StagedAttachmentsHaveNoNameOthersCouldTakeAndAreTheUsersAlone) {
  fs::create_directories(store.path() / "downloads");
  std::vector<fs::path> downloadFolders = {store.path() / "downloads"};
  if (fs::is_directory("/dev/shm")) downloadFolders.emplace_back("/dev/shm");
  for (const fs::path& downloads : downloadFolders) {
    const testing_support::ScopedEnvironment tmpdir("TMPDIR", downloads.string());
    const fs::path folder = store.path() / "Attachments";
    fs::remove_all(folder);
    ExtensionRuntime runtime(settings());
    const fs::path downloaded = fs::path(runtime.temporaryDirectory()) / "cover.tmp.png";
    std::ofstream(downloaded, std::ios::binary) << media_fixtures::png();
    struct stat source {};
    ASSERT_EQ(::stat(downloaded.c_str(), &source), 0);
    const mode_t saved = ::umask(0);
    const ServedNotification served =
        runtime.serve(request, factoryFor(attachingService(downloaded, contentTitled("enriched"))));
    ::umask(saved);
    ASSERT_EQ(served.content->attachments().size(), 1u) << downloads;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Until the commit the file is unnamed (or hidden under a random name): nothing in the folder bears the
    // name the delivery gives.
    for (const auto& file : storeFiles(folder)) EXPECT_EQ(file.filename().string().front(), '.') << file;
    EXPECT_TRUE(runtime.commitAttachments().empty());
    const fs::path delivered = served.content->attachments()[0].url().path();
    EXPECT_EQ(storeFiles(folder), std::vector<fs::path>{delivered}) << downloads;
    ASSERT_EQ(::stat(delivered.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // On one file system the download itself is delivered (linked, not copied).
    EXPECT_EQ(info.st_ino == source.st_ino, info.st_dev == source.st_dev) << downloads;
    std::ifstream in(delivered, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), media_fixtures::png());
  }
}

TEST_F(ExtensionRuntimeTest, HugeTimeLimitsDoNotExpireAtOnce) {
  for (const double limit : {1e10, 1e300, std::numeric_limits<double>::infinity()}) {
    RuntimeSettings s = settings();
    s.timeLimitSeconds = limit;
    ExtensionRuntime runtime(s);
    auto service = std::make_shared<ScriptedService>();
    std::thread later;
    service->onRequest = [&](const NotificationRequest&, ContentHandler handler) {
      // Delivered from another thread a moment after the request, as a download completion would.
      later = std::thread([this, handler] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        handler(contentTitled("downloaded"));
      });
    };
    const ServedNotification served = runtime.serve(request, factoryFor(service));
    later.join();
    EXPECT_EQ(served.source, DeliverySource::service) << limit;
    EXPECT_EQ(service->expiryCalls, 0) << limit;
  }
}

TEST_F(ExtensionRuntimeTest, DownloadsGoToItsTemporaryFolderWhichGoesAwayWithIt) {
  std::string folder;
  {
    ExtensionRuntime runtime(settings());
    folder = runtime.temporaryDirectory();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(URLSessionConfiguration::defaultSessionConfiguration().environment.temporaryDirectory, folder);
    std::ofstream(fs::path(folder) / "left-over.tmp") << "x";
  }
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
