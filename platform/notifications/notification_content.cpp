#include "platform/notifications/notification_content.h"

namespace platform::notifications {

std::shared_ptr<MutableNotificationContent> NotificationContent::mutableCopy() const {
  return std::shared_ptr<MutableNotificationContent>(new MutableNotificationContent(*this));
}

std::shared_ptr<const NotificationContent> MutableNotificationContent::copy() const {
  return std::shared_ptr<MutableNotificationContent>(new MutableNotificationContent(*this));
}

}  // namespace platform::notifications
