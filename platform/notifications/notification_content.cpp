/*
 * Copies contents between their mutable and frozen forms, each copy independent but sharing one
 * immutable payload.
 */
#include "platform/notifications/notification_content.h"

#include "platform/foundation/json.h"

namespace platform::notifications {

const Json& NotificationContent::userInfo() const {
  // Static, so the reference returned for an unset payload stays valid.
  static const Json kEmpty = Json::object();
  return userInfo_ ? *userInfo_ : kEmpty;
}

void MutableNotificationContent::setUserInfo(Json value) {
  userInfo_ = std::make_shared<const Json>(std::move(value));
}

std::shared_ptr<MutableNotificationContent> NotificationContent::mutableCopy() const {
  // Plain new, because make_shared cannot reach the private constructor.
  return std::shared_ptr<MutableNotificationContent>(new MutableNotificationContent(*this));
}

std::shared_ptr<const NotificationContent> MutableNotificationContent::copy() const {
  return std::shared_ptr<MutableNotificationContent>(new MutableNotificationContent(*this));
}

}  // namespace platform::notifications
