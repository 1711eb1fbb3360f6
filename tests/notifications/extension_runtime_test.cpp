#include "platform/notifications/extension_runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "platform/notifications/apns_payload.h"
#include "platform/notifications/file_manager.h"
#include "platform/notifications/url_session.h"
#include "tests/support/http_server.h"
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

// The files in the attachment store, hidden ones included; its staging folder, where downloads wait, is not
// one of them.
std::vector<fs::path> storeFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename() != ".staging") files.push_back(entry.path());
  }
  return files;
}

// Every file below `folder`, in subfolders too.
std::vector<fs::path> filesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_directory()) files.push_back(entry.path());
  }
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

// TMPDIR on the store's own file system, and on another one, as a tmpfs /tmp and a home on disk are.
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
    // Downloads wait in the store's staging folder: the download itself is delivered (linked, not copied)
    // wherever TMPDIR points.
    EXPECT_EQ(info.st_dev, source.st_dev) << downloads;
    EXPECT_EQ(info.st_ino, source.st_ino) << downloads;
    std::ifstream in(delivered, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), media_fixtures::png());
  }
}

// A service as the media service is: one download, its file moved to a typed name beside it, attached. The
// download's file (device, inode) is kept in `downloaded`; a failed download delivers the content unaltered.
std::shared_ptr<ScriptedService> downloadingService(const std::string& url,
                                                    std::shared_ptr<MutableNotificationContent> content,
                                                    std::shared_ptr<struct stat> downloaded) {
  auto service = std::make_shared<ScriptedService>();
  service->onRequest = [=](const NotificationRequest& request, ContentHandler handler) {
    auto session =
        URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration());
    const URL original = URL::fromString(url).value();
    session
        ->downloadTaskWithURL(
            original,
            [=, unaltered = request.content](std::optional<URL> location, auto,
                                             std::optional<DownloadError> error) {
              const URL typed = URL::fileURLWithPath(location ? location->path() + ".png" : "");
              if (!location || error || ::stat(location->path().c_str(), downloaded.get()) != 0 ||
                  FileManager::defaultManager().moveItem(*location, typed)) {
                handler(unaltered);
                return;
              }
              content->setAttachments({NotificationAttachment::attachmentWithIdentifier("", typed).value()});
              handler(content);
            })
        ->resume();
  };
  return service;
}

TEST_F(ExtensionRuntimeTest, TheDownloadIsLinkedIntoTheStoreEvenWhenTmpdirIsOnAnotherFileSystem) {
  struct stat disk {
  }, shm{};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(store.path().c_str(), &disk) != 0 || shm.st_dev == disk.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system than the test's folder";
  testing_support::HttpServer server;
  server.route("/cover.png", testing_support::HttpResponse::ok(media_fixtures::png()));
  auto dropped = testing_support::HttpResponse::ok(media_fixtures::png() + std::string(4000, 'x'));
  dropped.behaviour = testing_support::HttpResponse::Behaviour::dropMidBody;
  server.route("/dropped.png", dropped);
  const fs::path folder = store.path() / "Attachments";
  for (const fs::path& tmpdir : {store.path(), fs::path("/dev/shm")}) {
    const testing_support::ScopedEnvironment environment("TMPDIR", tmpdir.string());
    {
      ExtensionRuntime runtime(settings());
      auto downloaded = std::make_shared<struct stat>();
      const ServedNotification served = runtime.serve(
          request,
          factoryFor(downloadingService(server.url("/cover.png"), contentTitled("enriched"), downloaded)));
      ASSERT_EQ(served.content->attachments().size(), 1u) << tmpdir;
      EXPECT_TRUE(runtime.commitAttachments().empty());
      struct stat delivered {};
      ASSERT_EQ(::stat(served.content->attachments()[0].url().path().c_str(), &delivered), 0);
      EXPECT_EQ(delivered.st_dev, disk.st_dev) << tmpdir;
      EXPECT_EQ(delivered.st_dev, downloaded->st_dev) << tmpdir;
      EXPECT_EQ(delivered.st_ino, downloaded->st_ino) << tmpdir;
      EXPECT_EQ(delivered.st_nlink, 1u) << "no other name left behind";
      std::ifstream in(served.content->attachments()[0].url().path(), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), media_fixtures::png());
    }
    fs::remove_all(folder);
    {
      ExtensionRuntime runtime(settings());
      const ServedNotification served = runtime.serve(
          request, factoryFor(downloadingService(server.url("/dropped.png"), contentTitled("enriched"),
                                                 std::make_shared<struct stat>())));
      EXPECT_EQ(served.content->title(), "original") << tmpdir;
      EXPECT_TRUE(served.content->attachments().empty()) << tmpdir;
      EXPECT_TRUE(runtime.commitAttachments().empty());
      EXPECT_EQ(filesBelow(folder), std::vector<fs::path>{}) << "left in the staging folder";
    }
    EXPECT_EQ(filesBelow(folder), std::vector<fs::path>{}) << tmpdir;
    fs::remove_all(folder);
  }
}

// A staging folder the user does not have alone is refused as the store would be: downloads go to TMPDIR,
// and the attachment is still delivered (copied in from /dev/shm, another file system, where there is one).
TEST_F(ExtensionRuntimeTest, AStagingFolderThatIsNotPrivateIsRefused) {
  const fs::path folder = store.path() / "Attachments", staging = folder / ".staging";
  const fs::path elsewhere = store.path() / "elsewhere";
  const testing_support::ScopedEnvironment shm(
      "TMPDIR", fs::is_directory("/dev/shm") ? std::string("/dev/shm") : store.path().string());
  const testing_support::TempDir downloads;  // in that TMPDIR
  const fs::path tmp = downloads.path();
  const testing_support::ScopedEnvironment tmpdir("TMPDIR", tmp.string());
  struct Case {
    const char* name;
    std::function<bool()> make;
  };
  std::vector<Case> cases = {
      {"writable by anyone",
       [&] { return ::mkdir(staging.c_str(), 0700) == 0 && ::chmod(staging.c_str(), 0777) == 0; }},
      {"a link to a private folder",
       [&] {
         return ::mkdir(elsewhere.c_str(), 0700) == 0 && ::symlink(elsewhere.c_str(), staging.c_str()) == 0;
       }},
      {"a file", [&] { return static_cast<bool>(std::ofstream(staging) << "x"); }},
  };
  if (testing_support::canActAsOtherUser()) {
    cases.push_back({"another user's", [&] {
                       return ::mkdir(staging.c_str(), 0700) == 0 &&
                              ::chown(staging.c_str(), testing_support::kOtherUserId,
                                      testing_support::kOtherUserId) == 0;
                     }});
  }
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::remove_all(elsewhere);
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(c.make()) << c.name;
    ExtensionRuntime runtime(settings());
    EXPECT_EQ(fs::path(runtime.temporaryDirectory()).parent_path(), tmp) << c.name;
    const fs::path downloaded = fs::path(runtime.temporaryDirectory()) / "cover.tmp.png";
    std::ofstream(downloaded, std::ios::binary) << media_fixtures::png();
    const ServedNotification served =
        runtime.serve(request, factoryFor(attachingService(downloaded, contentTitled("enriched"))));
    ASSERT_EQ(served.content->attachments().size(), 1u) << c.name;
    EXPECT_TRUE(runtime.commitAttachments().empty()) << c.name;
    std::ifstream in(served.content->attachments()[0].url().path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), media_fixtures::png()) << c.name;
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
