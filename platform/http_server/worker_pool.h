#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::http_server {

// What one client may hold of a `WorkerPool`.
struct WorkerShares {
  unsigned workersPerClient = 0;   // 0: half the threads, at least 1
  std::size_t queuePerClient = 0;  // 0: half the queue, at least 1
};

// A fixed set of threads that run jobs from a bounded queue. Each thread keeps what it builds for itself
// (fonts, text layouts, calendars) for its whole life, so no two jobs share an object that is not for
// concurrent use, and a full queue refuses work instead of growing.
//
// Fair to clients: a job belongs to a client (its address), one client's jobs run on at most
// `workersPerClient` threads at once and at most `queuePerClient` of them wait, and a free thread takes the
// next job of the clients in turn. A client that sends many slow requests therefore waits for itself, and
// another client finds a thread free.
class WorkerPool {
 public:
  using Job = std::function<void()>;
  enum class Posted { queued, queueFull, clientQueueFull };

  // Starts `threads` workers (at least one); each runs `warmUp` once before its first job.
  WorkerPool(unsigned threads, std::size_t queueCapacity, Job warmUp = nullptr, WorkerShares shares = {});
  // Finishes the jobs that are running and drops the queued ones.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job` of `client`; refused when the queue is full, when the client's share of it is, or when the
  // pool is stopping (queueFull).
  Posted tryPost(const std::string& client, Job job);
  // Jobs waiting for a worker.
  std::size_t queued() const;
  // Blocks until every worker has finished its warm-up.
  void waitUntilWarm();

 private:
  struct Client {
    std::deque<Job> waiting;
    unsigned running = 0;
  };
  void run();
  // The next client in turn with a job waiting and a share of threads left; none is end().
  std::deque<std::string>::iterator nextInTurn();

  const std::size_t capacity_;
  unsigned workersPerClient_;
  std::size_t queuePerClient_;
  Job warmUp_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Client> clients_;  // clients with jobs waiting or running
  std::deque<std::string> turn_;           // clients with jobs waiting, next first
  std::size_t queued_ = 0;
  unsigned warm_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform::http_server
