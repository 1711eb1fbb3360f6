#pragma once

// Alert pushes as the phone delivers them: one with `mutable-content: 1` is handed to the notification
// service (push-media-service, beside this program) as the system starts the extension, with its time limit,
// and the content it prints is kept; any other alert is kept as it came. Deliveries run on a thread of their
// own, one at a time, so that a slow download never holds the HTTP/2 connections. The service keeps the
// attachments in a folder the gateway names (attachment_folder.h), from which they are read back.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/apns_gateway/attachment_folder.h"
#include "platform/foundation/json.h"

namespace platform::apns_gateway {

struct DeliverySettings {
  std::string servicePath;  // push-media-service
  double timeLimitSeconds = 30;
  std::size_t maxWaiting = 1000;  // alerts waiting for the service; past it one is kept as not delivered
  std::size_t maxKept = 100'000;  // notifications kept; past it new ones are counted, not kept
};

class NotificationDelivery {
 public:
  // The service is given `attachments` as its --attachments-dir.
  NotificationDelivery(DeliverySettings settings, AttachmentFolder attachments);
  ~NotificationDelivery();
  NotificationDelivery(const NotificationDelivery&) = delete;
  NotificationDelivery& operator=(const NotificationDelivery&) = delete;

  // Delivers an accepted alert push to the device `token`.
  void deliver(const std::string& token, const std::string& apnsId, const std::string& payload);
  // The device's notifications in arrival order: {"index", "apnsId", "mutableContent", "delivered" (the
  // content as the service printed it, or the payload as it came), "state": "pending" | "delivered" |
  // "failed", "attachments": [{"identifier", "type", "contentType", "bytes", "sha256", "href"} or, for one
  // that could not be read back, {"identifier", "error"}]}. `href` is the attachment's path under
  // `routePrefix` ("/v1/tokens/TOKEN/notifications").
  Json notificationsOf(const std::string& token, const std::string& routePrefix) const;
  // The attachment `identifier` of the device's notification at `index` (as notificationsOf counts), when
  // it was kept.
  std::optional<KeptAttachment> attachmentOf(const std::string& token, std::size_t index,
                                             const std::string& identifier) const;
  const AttachmentFolder& attachments() const { return attachments_; }

 private:
  struct Notification {
    std::string token;
    std::string apnsId;
    std::string payload;
    bool mutableContent = false;
    std::string state = "pending";
    Json delivered;
    std::vector<KeptAttachment> kept;
    Json unreadable = Json::array();  // attachments the service named that could not be read back
  };
  void run();
  Json runService(const std::string& payload, std::string& state) const;

  DeliverySettings settings_;
  AttachmentFolder attachments_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Notification> notifications_;  // every one, in arrival order
  std::deque<std::size_t> waiting_;         // indexes of those the service has yet to see
  std::size_t forgotten_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform::apns_gateway
