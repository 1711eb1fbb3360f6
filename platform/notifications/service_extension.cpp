/*
 * Default behaviour that passes a notification through: the request's own content is delivered
 * before the call returns.
 */
#include "platform/notifications/service_extension.h"

namespace platform::notifications {

void NotificationServiceExtension::didReceiveNotificationRequest(const NotificationRequest& request,
                                                                 ContentHandler contentHandler) {
  // Calling an empty std::function would throw.
  if (contentHandler) contentHandler(request.content);
}

void NotificationServiceExtension::serviceExtensionTimeWillExpire() {}

}  // namespace platform::notifications
