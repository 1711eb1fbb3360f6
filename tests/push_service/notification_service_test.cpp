/*
 * Drives NotificationService against a local HTTP server and checks which content object reaches
 * the handler, and when. A request with an attachment descriptor starts a download whose
 * completion delivers the best attempt with the picture attached, while a request without one, or
 * a failed move, delivers the original. Held responses let a test act in the middle of a transfer,
 * and Deliveries gathers the results from whichever thread they come. Many checks compare
 * pointers, so they tell the original object from the best attempt even where the texts are equal.
 */
#include "push_service/notification_service.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/notifications/apns_payload.h"
#include "platform/notifications/url_session.h"
#include "tests/support/http_server.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::URL;
using namespace platform::notifications;
using push_service::NotificationService;
using testing_support::HttpResponse;
using testing_support::HttpServer;
namespace fs = std::filesystem;

// Records every content handed to one request's handler; waits for them without sleeping.
class Deliveries {
 public:
  // The returned handler points back at this object, so the recorder must outlive every download
  // that could still call it.
  ContentHandler handler() {
    return [this](std::shared_ptr<const NotificationContent> content) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(content));
      changed_.notify_all();
    };
  }
  std::shared_ptr<const NotificationContent> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    // Tests the number received and not the wake-up itself, so a delivery made before the wait
    // began is not missed.
    changed_.wait(lock, [&] { return received_.size() >= count; });
    // count starts at 1 and picks that delivery, not the latest: waitFor(1) gives the same content
    // however many follow.
    return received_[count - 1];
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<const NotificationContent>> received_;
};

class NotificationServiceTest : public ::testing::Test {
 protected:
  // The download environment is shared by the process, so it is pointed at this test's folder and
  // reset in TearDown, before the folder is deleted.
  void SetUp() override { setDownloadEnvironment({temp.path().string(), ""}); }
  void TearDown() override { setDownloadEnvironment({}); }

  NotificationRequest requestFor(const std::string& title, const std::string& url,
                                 const std::string& type = "png") {
    // The values are pasted in without escaping, so titles, URLs and types given here must not
    // contain quotes or backslashes.
    const std::string payload = R"({"aps":{"alert":{"title":")" + title + R"("}},"ab":{"att":{"url":")" +
                                url + R"(","type":")" + type + R"("}}})";
    return requestFromPayload(payload).value();
  }
  // Holds the response for `path` until released, and waits until the download has reached the server.
  void holdImage(const std::string& path) {
    // This only registers the route; a test starts the request first and then calls waitForHits
    // itself.
    HttpResponse held = HttpResponse::ok(media_fixtures::png(), "image/png");
    held.behaviour = HttpResponse::Behaviour::holdUntilReleased;
    server.route(path, held);
  }

  testing_support::TempDir temp;
  HttpServer server;
  std::shared_ptr<NotificationService> service = std::make_shared<NotificationService>();
};

TEST_F(NotificationServiceTest, SuccessDeliversBestAttemptWithOnlyTheDownloadedFile) {
  EXPECT_FALSE(service->bestAttemptContent());
  EXPECT_FALSE(service->contentHandler());
  EXPECT_FALSE(service->originalContent());
  server.route("/a.png", HttpResponse::ok(media_fixtures::png(), "image/png"));
  // A notification that already carries an attachment leaves with exactly one, the downloaded file.
  std::ofstream(temp / "old.png", std::ios::binary) << media_fixtures::png();
  auto content = requestFor("A", server.url("/a.png")).content->mutableCopy();
  content->setAttachments({NotificationAttachment::attachmentWithIdentifier(
                               "old", URL::fileURLWithPath((temp / "old.png").string()))
                               .value()});
  Deliveries deliveries;
  service->didReceiveNotificationRequest({"1", content->copy()}, deliveries.handler());
  // The contents are set by the time the call returns, whether or not the download has finished.
  ASSERT_TRUE(service->bestAttemptContent());
  EXPECT_NE(service->bestAttemptContent(), service->originalContent());

  auto delivered = deliveries.waitFor(1);
  // The delivered object is the best attempt itself and not a copy of it.
  EXPECT_EQ(delivered, service->bestAttemptContent());
  ASSERT_EQ(delivered->attachments().size(), 1u);
  const fs::path file = delivered->attachments()[0].url().path();
  // The temporary file's whole name followed by the extension, in the same folder.
  EXPECT_EQ(file.parent_path(), temp.path());
  // For a name such as x.tmp.png the stem is x.tmp, whose own extension is .tmp: the new ending is
  // added and does not replace the old one.
  EXPECT_EQ(file.stem().extension(), ".tmp");
  EXPECT_EQ(file.extension(), ".png");
  EXPECT_TRUE(fs::exists(file));
  // The original keeps its "old" attachment, so replacing the list on the best attempt did not
  // reach it.
  EXPECT_TRUE(service->originalContent()->attachments().size() == 1 &&
              service->originalContent()->attachments()[0].identifier() == "old");
}

TEST_F(NotificationServiceTest, ExpiryDeliversOriginalAndTheCompletionStillDeliversLater) {
  holdImage("/slow.png");
  Deliveries deliveries;
  service->didReceiveNotificationRequest(requestFor("A", server.url("/slow.png")), deliveries.handler());
  // Makes sure the transfer is under way, so that the expiry falls between the request and its
  // completion.
  server.waitForHits("/slow.png", 1);
  service->serviceExtensionTimeWillExpire();
  EXPECT_EQ(deliveries.waitFor(1), service->originalContent());
  server.release("/slow.png");
  // The service does not suppress this second delivery. Ignoring it is the job of whoever supplied
  // the handler, as ExtensionRuntime does by keeping the first.
  auto late = deliveries.waitFor(2);
  EXPECT_EQ(late, service->bestAttemptContent());
  EXPECT_EQ(late->attachments().size(), 1u);
  EXPECT_TRUE(service->originalContent()->attachments().empty());
}

TEST_F(NotificationServiceTest, ACompletionNeverDeliversAnotherRequestsContent) {
  holdImage("/first.png");
  // One recorder for each request, so content sent to the wrong handler shows up as a wrong title
  // or count.
  Deliveries first, second;
  service->didReceiveNotificationRequest(requestFor("first", server.url("/first.png")), first.handler());
  server.waitForHits("/first.png", 1);
  // The second request has no attachment descriptor: delivered unaltered at once, and it replaces the fields.
  auto plain = requestFromPayload(R"({"aps":{"alert":{"title":"second"}}})").value();
  service->didReceiveNotificationRequest(plain, second.handler());
  EXPECT_EQ(second.waitFor(1)->title(), "second");

  // The first download finishes when the service's fields already belong to the second request, so
  // its completion must work with the content and handler it started with and not read them from
  // the service.
  server.release("/first.png");
  auto delivered = first.waitFor(1);
  EXPECT_EQ(delivered->title(), "first");
  EXPECT_EQ(delivered->attachments().size(), 1u);
  // Checked without waiting, which is sound because the first completion has already delivered by
  // now.
  EXPECT_EQ(second.count(), 1u);
  EXPECT_EQ(service->bestAttemptContent()->title(), "second");
  EXPECT_TRUE(service->bestAttemptContent()->attachments().empty());
}

TEST_F(NotificationServiceTest, FailedMoveDeliversUnaltered) {
  holdImage("/a.png");
  Deliveries deliveries;
  service->didReceiveNotificationRequest(requestFor("A", server.url("/a.png")), deliveries.handler());
  server.waitForHits("/a.png", 1);
  // The transfer's temporary file exists now; occupy its destination so the move fails.
  ASSERT_FALSE(fs::is_empty(temp.path()));
  // Takes the first entry, which relies on the transfer's file being the only one in the folder.
  // Its name cannot be known beforehand, hence the held response: it keeps the file in place long
  // enough to be found.
  const fs::path tempFile = fs::directory_iterator(temp.path())->path();
  // A directory occupies the name just as a file would, and a move does not replace what is
  // already there.
  fs::create_directory(tempFile.string() + ".png");
  server.release("/a.png");
  // The download itself succeeded, so this shows that a failure after it also ends in a delivery,
  // with the original object and no half-made attachment.
  EXPECT_EQ(deliveries.waitFor(1), service->originalContent());
  EXPECT_TRUE(deliveries.waitFor(1)->attachments().empty());
}

}  // namespace
