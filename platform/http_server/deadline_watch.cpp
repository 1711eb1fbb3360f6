#include "platform/http_server/deadline_watch.h"

namespace platform::http_server {

DeadlineWatch::DeadlineWatch(std::function<void()> onExpired) : onExpired_(std::move(onExpired)) {
  thread_ = std::thread([this] { run(); });
}

DeadlineWatch::~DeadlineWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DeadlineWatch::watch(const std::shared_ptr<Exchange>& exchange) {
  {
    std::lock_guard lock(mutex_);
    pending_.emplace(exchange->deadline, exchange);
  }
  changed_.notify_all();
}

void DeadlineWatch::forget(const Exchange& exchange) {
  std::lock_guard lock(mutex_);
  auto [first, last] = pending_.equal_range(exchange.deadline);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second.lock().get() == &exchange) {
      pending_.erase(entry);
      return;
    }
  }
}

void DeadlineWatch::answerAll(const Response& response) {
  std::multimap<Clock::time_point, std::weak_ptr<Exchange>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(pending_);
  }
  for (auto& [deadline, weak] : all) {
    if (auto exchange = weak.lock()) complete(*exchange, response);
  }
}

void DeadlineWatch::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (pending_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const auto next = pending_.begin()->first;
    if (Clock::now() < next) {
      changed_.wait_until(lock, next);
      continue;
    }
    auto weak = pending_.begin()->second;
    pending_.erase(pending_.begin());
    lock.unlock();
    if (auto exchange = weak.lock()) {
      complete(*exchange, Response::error(504, "the request took longer than its deadline", "deadline"),
               onExpired_);
    }
    lock.lock();
  }
}

}  // namespace platform::http_server
