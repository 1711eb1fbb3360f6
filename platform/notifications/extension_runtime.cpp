#include "platform/notifications/extension_runtime.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/foundation/debug_log.h"
#include "platform/foundation/uuid.h"
#include "platform/notifications/file_manager.h"
#include "platform/notifications/url_session.h"

namespace platform::notifications {
namespace fs = std::filesystem;

// What one request's content handler writes and `serve` waits for. Shared with the handler, which may outlive
// `serve` inside a transfer thread.
struct ExtensionRuntime::DeliveryBox {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<const NotificationContent> content;
  bool expired = false;
  bool closed = false;  // the system has taken its content; later deliveries are ignored
};

namespace {

std::chrono::steady_clock::duration seconds(double value) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(value));
}

}  // namespace

ExtensionRuntime::ExtensionRuntime(RuntimeSettings settings) : settings_(std::move(settings)) {
  std::string pattern = (fs::temp_directory_path() / "notification-service-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create the extension's temporary folder");
  temporaryDirectory_ = pattern;
  setDownloadEnvironment({temporaryDirectory_, settings_.extraTrustedRootsFile});
}

ExtensionRuntime::~ExtensionRuntime() { removeTemporaryDirectory(); }

void ExtensionRuntime::removeTemporaryDirectory() {
  // A transfer thread may still be renaming a file in the folder; a second pass picks up what the first
  // missed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::error_code ec;
    fs::remove_all(temporaryDirectory_, ec);
    if (!ec && !fs::exists(temporaryDirectory_, ec)) return;
  }
}

void ExtensionRuntime::expireNow() {
  std::lock_guard lock(mutex_);
  expireRequested_ = true;
  if (current_) {
    std::lock_guard boxLock(current_->mutex);
    current_->expired = true;
    current_->changed.notify_all();
  }
}

ServedNotification ExtensionRuntime::serve(const NotificationRequest& request,
                                           const PrincipalClassFactory& makeService) {
  auto box = std::make_shared<DeliveryBox>();
  {
    std::lock_guard lock(mutex_);
    current_ = box;
    box->expired = expireRequested_;
  }
  ContentHandler handler = [box](std::shared_ptr<const NotificationContent> content) {
    std::lock_guard lock(box->mutex);
    if (box->closed || box->content || !content) {
      debugLog("runtime: content handler called again; the later delivery is ignored");
      return;
    }
    // A snapshot, so that changes the service makes after handing the content over do not reach the system.
    box->content = content->mutableCopy();
    box->changed.notify_all();
  };

  std::shared_ptr<NotificationServiceExtension> service = makeService();
  service->didReceiveNotificationRequest(request, handler);

  DeliverySource source = DeliverySource::service;
  std::unique_lock lock(box->mutex);
  const auto deadline = std::chrono::steady_clock::now() + seconds(settings_.timeLimitSeconds);
  if (!box->changed.wait_until(lock, deadline, [&] { return box->content || box->expired; }) ||
      !box->content) {
    lock.unlock();
    debugLog("runtime: time limit reached, calling serviceExtensionTimeWillExpire");
    service->serviceExtensionTimeWillExpire();
    lock.lock();
    box->changed.wait_for(lock, seconds(settings_.expiryGraceSeconds),
                          [&] { return box->content != nullptr; });
    source = DeliverySource::afterExpiry;
  }
  box->closed = true;
  std::shared_ptr<const NotificationContent> delivered = box->content;
  lock.unlock();
  {
    std::lock_guard runtimeLock(mutex_);
    current_.reset();
  }
  if (!delivered) {
    debugLog("runtime: the service did not deliver; showing the original content");
    return {request.content, DeliverySource::systemFallback};
  }
  return {moveAttachmentsIntoStore(*delivered), source};
}

std::shared_ptr<const NotificationContent> ExtensionRuntime::moveAttachmentsIntoStore(
    const NotificationContent& content) const {
  if (content.attachments().empty()) return content.mutableCopy();
  std::error_code ec;
  fs::create_directories(settings_.attachmentsDirectory, ec);
  std::vector<NotificationAttachment> stored;
  for (const auto& attachment : content.attachments()) {
    // The file is checked again: the platform validates remote attachments once the service has finished.
    auto checked =
        NotificationAttachment::attachmentWithIdentifier(attachment.identifier(), attachment.url());
    if (!checked) {
      debugLog("runtime: attachment refused: " + checked.error().description);
      continue;
    }
    // The store name is the runtime's own; only the (recognised) extension comes from the file.
    const std::string extension = fs::path(attachment.url().path()).extension().string();
    const URL destination = URL::fileURLWithPath(
        (fs::path(settings_.attachmentsDirectory) / (randomUUIDString() + extension)).string());
    if (auto error = FileManager::defaultManager().moveItem(attachment.url(), destination)) {
      debugLog("runtime: attachment could not be moved into the attachment store: " + error->description);
      continue;
    }
    stored.push_back(checked->movedTo(destination));
  }
  auto out = content.mutableCopy();
  out->setAttachments(std::move(stored));
  return out;
}

void ExtensionRuntime::endProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  removeTemporaryDirectory();
  ::_exit(status);
}

}  // namespace platform::notifications
