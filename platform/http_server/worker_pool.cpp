#include "platform/http_server/worker_pool.h"

#include <algorithm>

namespace platform::http {

WorkerPool::WorkerPool(unsigned threads, std::size_t queueCapacity, Job warmUp)
    : capacity_(queueCapacity), warmUp_(std::move(warmUp)) {
  threads = std::max(1u, threads);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool WorkerPool::tryPost(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= capacity_) return false;
    queue_.push_back(std::move(job));
  }
  changed_.notify_one();
  return true;
}

std::size_t WorkerPool::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void WorkerPool::waitUntilWarm() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return warm_ == threads_.size() || stopping_; });
}

void WorkerPool::run() {
  if (warmUp_) warmUp_();
  {
    std::lock_guard lock(mutex_);
    ++warm_;
  }
  changed_.notify_all();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace platform::http
