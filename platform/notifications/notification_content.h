#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/json_fwd.h"
#include "platform/notifications/notification_attachment.h"

namespace platform::notifications {

class MutableNotificationContent;

// What a notification shows and carries (`UNNotificationContent`). Shared between holders as an object; only
// the mutable subclass can change it, and `mutableCopy` is the way to a changeable copy.
class NotificationContent {
 public:
  NotificationContent() = default;
  virtual ~NotificationContent() = default;

  const std::string& title() const { return title_; }
  const std::string& subtitle() const { return subtitle_; }
  const std::string& body() const { return body_; }
  const std::optional<std::int64_t>& badge() const { return badge_; }
  // The sound's name ("default" for the system sound); none for a silent notification.
  const std::optional<std::string>& sound() const { return sound_; }
  const std::string& threadIdentifier() const { return threadIdentifier_; }
  const std::string& categoryIdentifier() const { return categoryIdentifier_; }
  // The remote notification's whole payload: a JSON object of dictionaries, texts and numbers.
  const Json& userInfo() const;
  const std::vector<NotificationAttachment>& attachments() const { return attachments_; }

  // A new, independent mutable content with the same values; two calls give two distinct objects.
  std::shared_ptr<MutableNotificationContent> mutableCopy() const;

 protected:
  NotificationContent(const NotificationContent&) = default;
  NotificationContent& operator=(const NotificationContent&) = default;

  std::string title_, subtitle_, body_;
  std::optional<std::int64_t> badge_;
  std::optional<std::string> sound_;
  std::string threadIdentifier_, categoryIdentifier_;
  // Shared between copies, which never change it: the payload is only ever replaced whole.
  std::shared_ptr<const Json> userInfo_;
  std::vector<NotificationAttachment> attachments_;
};

// Notification content that can be changed (`UNMutableNotificationContent`).
class MutableNotificationContent : public NotificationContent {
 public:
  MutableNotificationContent() = default;

  void setTitle(std::string value) { title_ = std::move(value); }
  void setSubtitle(std::string value) { subtitle_ = std::move(value); }
  void setBody(std::string value) { body_ = std::move(value); }
  void setBadge(std::optional<std::int64_t> value) { badge_ = value; }
  void setSound(std::optional<std::string> value) { sound_ = std::move(value); }
  void setThreadIdentifier(std::string value) { threadIdentifier_ = std::move(value); }
  void setCategoryIdentifier(std::string value) { categoryIdentifier_ = std::move(value); }
  void setUserInfo(Json value);
  // Replaces the whole list of attachments.
  void setAttachments(std::vector<NotificationAttachment> value) { attachments_ = std::move(value); }

  // A frozen copy of the current values, which later changes to this object do not reach.
  std::shared_ptr<const NotificationContent> copy() const;

 private:
  friend class NotificationContent;
  explicit MutableNotificationContent(const NotificationContent& source) : NotificationContent(source) {}
};

// A notification as the system hands it to a service extension (`UNNotificationRequest`).
struct NotificationRequest {
  std::string identifier;
  std::shared_ptr<const NotificationContent> content;
};

}  // namespace platform::notifications
