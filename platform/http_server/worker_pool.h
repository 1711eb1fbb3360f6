#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::http {

// A fixed set of threads that run jobs from a bounded queue. Each thread keeps what it builds for itself
// (fonts, text layouts, calendars) for its whole life, so no two jobs share an object that is not for
// concurrent use, and a full queue refuses work instead of growing.
class WorkerPool {
 public:
  using Job = std::function<void()>;

  // Starts `threads` workers (at least one); each runs `warmUp` once before its first job.
  WorkerPool(unsigned threads, std::size_t queueCapacity, Job warmUp = nullptr);
  // Finishes the jobs that are running and drops the queued ones.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job`; false when the queue holds `queueCapacity` jobs already or the pool is stopping.
  bool tryPost(Job job);
  // Jobs waiting for a worker.
  std::size_t queued() const;
  // Blocks until every worker has finished its warm-up.
  void waitUntilWarm();

 private:
  void run();

  const std::size_t capacity_;
  Job warmUp_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  unsigned warm_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform::http
