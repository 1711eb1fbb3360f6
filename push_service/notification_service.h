#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/notifications/service_extension.h"
#include "platform/notifications/url_session.h"

namespace push_service {

using platform::notifications::ContentHandler;
using platform::notifications::MutableNotificationContent;
using platform::notifications::NotificationRequest;

// The principal class of the push media extension: downloads the media that a remote notification's payload
// names ("ab" → "att" → "url" and "type"), attaches it to a copy of the content and delivers that copy; every
// failure, and the expiry call, delivers the content unaltered.
class NotificationService : public platform::notifications::NotificationServiceExtension {
 public:
  // Starts a download for the payload's attachment descriptor, or delivers unaltered at once; never waits.
  void didReceiveNotificationRequest(const NotificationRequest& request,
                                     ContentHandler contentHandler) override;
  // Delivers the current request's unaltered content; a running download goes on.
  void serviceExtensionTimeWillExpire() override;
  // `init`: all fields empty.
  NotificationService() = default;

  // The current request's copy that receives the attachment; empty before the first request.
  std::shared_ptr<MutableNotificationContent> bestAttemptContent() const;
  // The current request's delivery callback; empty before the first request.
  ContentHandler contentHandler() const;
  // The current request's second, never-changed copy; every unaltered delivery hands over this object.
  std::shared_ptr<MutableNotificationContent> originalContent() const;

 private:
  // The three fields of one request, kept together so that a completion only ever reads its own request's
  // state, even after a newer request has replaced the service's current one.
  struct RequestState {
    std::shared_ptr<MutableNotificationContent> bestAttemptContent;
    ContentHandler contentHandler;
    std::shared_ptr<MutableNotificationContent> originalContent;
  };

  static void deliverUnalteredContent(const RequestState& state);
  void handleDownloadCompletion(const RequestState& state, const std::string& extensionText,
                                const std::optional<platform::URL>& location,
                                const std::optional<platform::notifications::URLResponse>& response,
                                const std::optional<platform::notifications::DownloadError>& error) const;

  std::shared_ptr<const RequestState> current_;
};

}  // namespace push_service
