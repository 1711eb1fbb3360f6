#pragma once

#include <functional>
#include <memory>

#include "platform/notifications/notification_content.h"

namespace platform::notifications {

// The delivery callback that comes with a request: hands a content to the system for display. The runtime
// takes the first call and ignores later ones; any thread may call it.
using ContentHandler = std::function<void(std::shared_ptr<const NotificationContent>)>;

// The base class of a notification service extension (`UNNotificationServiceExtension`). The runtime makes
// the principal class once per process, always held by a shared pointer so that its transfers can keep it
// alive.
class NotificationServiceExtension : public std::enable_shared_from_this<NotificationServiceExtension> {
 public:
  NotificationServiceExtension() = default;
  virtual ~NotificationServiceExtension() = default;
  NotificationServiceExtension(const NotificationServiceExtension&) = delete;
  NotificationServiceExtension& operator=(const NotificationServiceExtension&) = delete;

  // Called with each request routed to the extension; the base class delivers the content unchanged.
  virtual void didReceiveNotificationRequest(const NotificationRequest& request,
                                             ContentHandler contentHandler);
  // Called when the time for changing the notification is about to run out; the base class does nothing.
  virtual void serviceExtensionTimeWillExpire();
};

// Makes the extension's principal class.
using PrincipalClassFactory = std::function<std::shared_ptr<NotificationServiceExtension>()>;

// The factory for principal class `Service`, made through its default constructor (`init`).
template <class Service>
PrincipalClassFactory principalClass() {
  return [] { return std::make_shared<Service>(); };
}

}  // namespace platform::notifications
