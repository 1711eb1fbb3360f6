#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications/attachment_store.h"
#include "platform/notifications/service_extension.h"

namespace platform::notifications {

// The longest time limit the runtime takes, in seconds: a day, far beyond the platform's 30 s and well inside
// what the steady clock can add without overflowing.
inline constexpr double kMaxTimeLimitSeconds = 24 * 60 * 60;

// How the runtime runs the extension.
struct RuntimeSettings {
  // The platform's budget before `serviceExtensionTimeWillExpire`; longer values count as
  // kMaxTimeLimitSeconds.
  double timeLimitSeconds = 30;
  // After the expiry call the service gets this long to deliver; then the system shows the original content.
  double expiryGraceSeconds = 1;
  std::string attachmentsDirectory;  // the attachment store; delivered files are moved here
  std::string extraTrustedRoots;     // extra root certificates (PEM) for every download session
};

// How the notification that the system shows came about.
enum class DeliverySource {
  service,         // the service delivered before the time limit
  afterExpiry,     // the service delivered after `serviceExtensionTimeWillExpire`
  systemFallback,  // the service never delivered; the system shows the original content
};

// The notification that the system shows, its attachments named by their place in the attachment store.
struct ServedNotification {
  std::shared_ptr<const NotificationContent> content;
  DeliverySource source = DeliverySource::service;
};

// The app-extension runtime for a notification service extension: a private temporary folder for the
// process's downloads, the time limit, the once-only delivery and the attachment store.
class ExtensionRuntime {
 public:
  // Opens the attachment store and creates the temporary folder in its staging folder (in TMPDIR when the
  // store or its staging folder is refused), and hands it, with the extra trusted root, to every later
  // download session.
  explicit ExtensionRuntime(RuntimeSettings settings);
  // Removes the temporary folder with everything in it.
  ~ExtensionRuntime();
  ExtensionRuntime(const ExtensionRuntime&) = delete;
  ExtensionRuntime& operator=(const ExtensionRuntime&) = delete;

  // Serves one request: makes the service through `makeService`, hands it the request, waits for the first
  // delivery or the time limit (then calls the expiry operation and waits a short grace), and stages the
  // delivered attachments in the store under names not yet theirs. A store another user owns or can write is
  // refused: the original content is delivered. Deliveries after the first, and after this returns, are
  // ignored.
  ServedNotification serve(const NotificationRequest& request, const PrincipalClassFactory& makeService);

  // Gives the staged attachments their names in the store, once the delivery has been handed over: the
  // system keeps an attachment only with a delivery it received, so a failed hand-over leaves the store as it
  // was. One line for each file that could not be named.
  std::vector<std::string> commitAttachments();

  // Removes what the process must not leave behind: the temporary folder with its downloads and attachments
  // staged but not committed. Safe from any thread, any number of times.
  void removeLeftovers();

  // Lets the time limit run out now (a test's clock); effective during `serve`.
  void expireNow();

  const std::string& temporaryDirectory() const { return temporaryDirectory_; }

  // Ends the process as the platform ends an extension: output flushed, leftovers removed, and work still
  // pending (transfers, their completions) abandoned without running destructors.
  [[noreturn]] void endProcess(int status);

 private:
  // Takes the staged attachments out, under the lock; they are then the caller's to name or drop.
  std::vector<StagedAttachment> takeStaged();

  // The content with its attachments staged in the store; none when the store is refused (the original
  // content is delivered then).
  std::shared_ptr<const NotificationContent> stageAttachments(const NotificationContent& content);
  void removeTemporaryDirectory();
  // Where the temporary folder may go, best first: the store's staging folder, then the system's temporary
  // folder (`why` says why there is none).
  std::vector<std::filesystem::path> downloadFolders(std::string& why);

  struct DeliveryBox;

  RuntimeSettings settings_;
  std::string temporaryDirectory_;
  std::mutex mutex_;
  std::shared_ptr<DeliveryBox> current_;  // the request being served
  std::optional<AttachmentStore> store_;  // opened at start, or by the first delivery with attachments
  std::vector<StagedAttachment> staged_;  // attachments of the last delivery, not yet committed
  bool expireRequested_ = false;
};

}  // namespace platform::notifications
