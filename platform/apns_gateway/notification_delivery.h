#pragma once

// Alert pushes as the phone delivers them: one with `mutable-content: 1` is handed to the notification
// service (push-media-service, beside this program) as the system starts the extension, with its time limit,
// and the content it prints is kept; any other alert is kept as it came. Deliveries run on a thread of their
// own, one at a time, so that a slow download never holds the HTTP/2 connections.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/json.h"

namespace platform::apns_gateway {

struct DeliverySettings {
  std::string servicePath;     // push-media-service
  std::string attachmentsDir;  // its --attachments-dir; empty: the service's own default
  double timeLimitSeconds = 30;
  std::size_t maxWaiting = 1000;  // alerts waiting for the service; past it one is kept as not delivered
  std::size_t maxKept = 100'000;  // notifications kept; past it new ones are counted, not kept
};

class NotificationDelivery {
 public:
  explicit NotificationDelivery(DeliverySettings settings);
  ~NotificationDelivery();
  NotificationDelivery(const NotificationDelivery&) = delete;
  NotificationDelivery& operator=(const NotificationDelivery&) = delete;

  // Delivers an accepted alert push to the device `token`.
  void deliver(const std::string& token, const std::string& apnsId, const std::string& payload);
  // The device's notifications in arrival order: {"apnsId", "mutableContent", "delivered" (the content as
  // the service printed it, or the payload as it came), "state": "pending" | "delivered" | "failed"}.
  Json notificationsOf(const std::string& token) const;

 private:
  struct Notification {
    std::string token;
    std::string apnsId;
    std::string payload;
    bool mutableContent = false;
    std::string state = "pending";
    Json delivered;
  };
  void run();
  Json runService(const std::string& payload, std::string& state) const;

  DeliverySettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Notification> notifications_;  // every one, in arrival order
  std::deque<std::size_t> waiting_;         // indexes of those the service has yet to see
  std::size_t forgotten_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace platform::apns_gateway
