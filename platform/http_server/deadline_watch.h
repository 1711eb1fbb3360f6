#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http_server/exchange.h"

namespace platform::http_server {

// Answers requests whose deadline passes before their worker does.
class DeadlineWatch {
 public:
  explicit DeadlineWatch(std::function<void()> onExpired);
  ~DeadlineWatch();

  void watch(const std::shared_ptr<Exchange>& exchange);

  // Drops a request that got its answer: a finished request must not stay until its deadline.
  void forget(const Exchange& exchange);

  // Answers every request still waiting with `response` (shutdown).
  void answerAll(const Response& response);

 private:
  void run();

  std::function<void()> onExpired_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, std::weak_ptr<Exchange>> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::http_server
