#include "platform/notifications/extension_runtime.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/foundation/debug_log.h"
#include "platform/foundation/uuid.h"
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

// A wait of `value` seconds, held within [0, kMaxTimeLimitSeconds]: 1e10 s in nanoseconds would overflow the
// clock's 64-bit count and expire at once. NaN waits not at all.
std::chrono::steady_clock::duration seconds(double value) {
  const double bounded = value > 0 ? std::min(value, kMaxTimeLimitSeconds) : 0.0;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(bounded));
}

}  // namespace

ExtensionRuntime::ExtensionRuntime(RuntimeSettings settings) : settings_(std::move(settings)) {
  std::string why;
  for (const fs::path& base : downloadFolders(why)) {
    std::string pattern = (base / "notification-service-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
      temporaryDirectory_ = pattern;
      break;
    }
    why = base.string() + ": " + std::strerror(errno);
  }
  // An unusable TMPDIR (missing, a file, read-only) with no store to stage in is one more failure the service
  // absorbs: without a folder the sessions fall back to the system's temporary folder, which is the same
  // unusable place, so every download fails to create its file and the content is delivered unaltered.
  if (temporaryDirectory_.empty())
    debugLog("runtime: cannot create the temporary folder (" + why + "); downloads will fail");
  setDownloadEnvironment({temporaryDirectory_, settings_.extraTrustedRoots});
}

std::vector<fs::path> ExtensionRuntime::downloadFolders(std::string& why) {
  // The store's staging folder first: the download, the name the service moves it to and the store's own
  // name then lie on one file system, so the attachment is linked into place, never copied, wherever TMPDIR
  // points. A store refused here is refused again, with its reason, at delivery.
  std::vector<fs::path> folders;
  if (!settings_.attachmentsDirectory.empty()) {
    if (auto store = AttachmentStore::open(settings_.attachmentsDirectory)) store_.emplace(std::move(*store));
  }
  if (store_) {
    auto staging = store_->stagingFolder();
    if (staging) {
      folders.push_back(std::move(*staging));
    } else {
      debugLog("runtime: " + staging.error() + "; downloads go to the temporary folder");
    }
  }
  std::error_code ec;
  fs::path system = fs::temp_directory_path(ec);
  if (ec) {
    why = ec.message();
  } else {
    folders.push_back(std::move(system));
  }
  return folders;
}

ExtensionRuntime::~ExtensionRuntime() { removeLeftovers(); }

std::vector<StagedAttachment> ExtensionRuntime::takeStaged() {
  std::lock_guard lock(mutex_);
  return std::exchange(staged_, {});
}

void ExtensionRuntime::removeLeftovers() {
  for (auto& file : takeStaged()) {
    if (store_) store_->discard(file);
  }
  removeTemporaryDirectory();
}

void ExtensionRuntime::removeTemporaryDirectory() {
  if (temporaryDirectory_.empty()) return;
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
  auto staged = stageAttachments(*delivered);
  if (!staged) return {request.content, source};
  return {std::move(staged), source};
}

std::shared_ptr<const NotificationContent> ExtensionRuntime::stageAttachments(
    const NotificationContent& content) {
  if (content.attachments().empty()) return content.mutableCopy();
  if (!store_) {
    auto store = AttachmentStore::open(settings_.attachmentsDirectory);
    if (!store) {
      debugLog("runtime: " + store.error() + "; delivering the content unaltered");
      return nullptr;
    }
    store_.emplace(std::move(store).value());
  }
  std::vector<NotificationAttachment> stored;
  for (const auto& attachment : content.attachments()) {
    // The file is checked again: the platform validates remote attachments once the service has finished.
    auto checked =
        NotificationAttachment::attachmentWithIdentifier(attachment.identifier(), attachment.url());
    if (!checked) {
      debugLog("runtime: attachment refused: " + checked.error().description);
      continue;
    }
    // The store name is the runtime's own; only the (recognised) extension comes from the file. The file
    // waits in the store's folder, unnamed, so that committing it is a link within one folder, which cannot
    // run out of space or cross a file system once the delivery is out.
    const std::string name = randomUUIDString() + fs::path(attachment.url().path()).extension().string();
    auto file = store_->stage(attachment.url().path(), name);
    if (!file) {
      debugLog("runtime: attachment could not be moved into the attachment store: " + file.error());
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      staged_.push_back(std::move(file).value());
    }
    stored.push_back(checked->movedTo(URL::fileURLWithPath((store_->path() / name).string())));
  }
  auto out = content.mutableCopy();
  out->setAttachments(std::move(stored));
  return out;
}

std::vector<std::string> ExtensionRuntime::commitAttachments() {
  std::vector<std::string> errors;
  for (auto& file : takeStaged()) {
    if (auto committed = store_->commit(file); !committed)
      errors.push_back("cannot move an attachment into the attachment store: " + committed.error());
  }
  return errors;
}

void ExtensionRuntime::endProcess(int status) {
  std::fflush(nullptr);  // every open stream: standard output may already be closed
  removeLeftovers();
  ::_exit(status);
}

}  // namespace platform::notifications
