#pragma once

#include <string>

namespace platform::notifications {

// Codes of the notification framework's error domain, with the platform's numeric values.
enum class NotificationErrorCode : int {
  attachmentInvalidURL = 100,
  attachmentUnrecognizedType = 101,
  attachmentInvalidFileSize = 102,
  attachmentNotInDataStore = 103,
  attachmentMoveIntoDataStoreFailed = 104,
  attachmentCorrupt = 105,
};

// An error of the notification framework: domain "UNErrorDomain", a code and a readable description.
struct NotificationError {
  static constexpr const char* kDomain = "UNErrorDomain";
  NotificationErrorCode code;
  std::string description;
};

}  // namespace platform::notifications
