#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/result.h"
#include "platform/foundation/url.h"
#include "platform/notifications/notification_error.h"

namespace platform::notifications {

// A media file attached to a notification (`UNNotificationAttachment`): made only through
// `attachmentWithIdentifier`, which checks the file as the platform does.
class NotificationAttachment {
 public:
  // The attachment for the local file at `url`, or the platform's error. The type comes from the file-name
  // extension; the file must be within the type's size limit and its first bytes must match the type. An
  // empty identifier is replaced by a unique one.
  static Result<NotificationAttachment, NotificationError> attachmentWithIdentifier(
      const std::string& identifier, const URL& url);

  // The largest file the platform accepts for a file-name extension (without the dot, any case); none for an
  // extension that names no supported type.
  static std::optional<std::uint64_t> maximumFileSize(const std::string& extension);
  // The largest file the platform accepts for any type (the movie limit).
  static std::uint64_t largestAcceptedFileSize();

  const std::string& identifier() const { return identifier_; }
  const URL& url() const { return url_; }
  // The uniform type identifier of the file ("public.png", "public.mp3", ...).
  const std::string& type() const { return type_; }

  // The same attachment for a file that the runtime has moved to `url` (its attachment store).
  NotificationAttachment movedTo(const URL& url) const;

 private:
  NotificationAttachment(std::string identifier, URL url, std::string type)
      : identifier_(std::move(identifier)), url_(std::move(url)), type_(std::move(type)) {}
  std::string identifier_;
  URL url_;
  std::string type_;
};

}  // namespace platform::notifications
