#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/notifications/service_extension.h"

namespace platform::notifications {

// How the runtime runs the extension.
struct RuntimeSettings {
  double timeLimitSeconds = 30;  // the platform's budget before `serviceExtensionTimeWillExpire`
  // After the expiry call the service gets this long to deliver; then the system shows the original content.
  double expiryGraceSeconds = 1;
  std::string attachmentsDirectory;   // the attachment store; delivered files are moved here
  std::string extraTrustedRootsFile;  // an extra root certificate for every download session
};

// How the notification that the system shows came about.
enum class DeliverySource {
  service,         // the service delivered before the time limit
  afterExpiry,     // the service delivered after `serviceExtensionTimeWillExpire`
  systemFallback,  // the service never delivered; the system shows the original content
};

// The notification that the system shows, its attachments already in the attachment store.
struct ServedNotification {
  std::shared_ptr<const NotificationContent> content;
  DeliverySource source = DeliverySource::service;
};

// The app-extension runtime for a notification service extension: a private temporary folder for the
// process's downloads, the time limit, the once-only delivery and the attachment store.
class ExtensionRuntime {
 public:
  // Creates the temporary folder and hands it, with the extra trusted root, to every later download session.
  explicit ExtensionRuntime(RuntimeSettings settings);
  // Removes the temporary folder with everything in it.
  ~ExtensionRuntime();
  ExtensionRuntime(const ExtensionRuntime&) = delete;
  ExtensionRuntime& operator=(const ExtensionRuntime&) = delete;

  // Serves one request: makes the service through `makeService`, hands it the request, waits for the first
  // delivery or the time limit (then calls the expiry operation and waits a short grace), and moves the
  // delivered attachments into the store. Deliveries after the first, and after this returns, are ignored.
  ServedNotification serve(const NotificationRequest& request, const PrincipalClassFactory& makeService);

  // Lets the time limit run out now (a test's clock); effective during `serve`.
  void expireNow();

  const std::string& temporaryDirectory() const { return temporaryDirectory_; }

  // Ends the process as the platform ends an extension: output flushed, the temporary folder removed, and
  // work still pending (transfers, their completions) abandoned without running destructors.
  [[noreturn]] void endProcess(int status);

 private:
  std::shared_ptr<const NotificationContent> moveAttachmentsIntoStore(
      const NotificationContent& content) const;
  void removeTemporaryDirectory();

  struct DeliveryBox;

  RuntimeSettings settings_;
  std::string temporaryDirectory_;
  std::mutex mutex_;
  std::shared_ptr<DeliveryBox> current_;  // the request being served
  bool expireRequested_ = false;
};

}  // namespace platform::notifications
