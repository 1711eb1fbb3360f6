#include "platform/http_server/worker_pool.h"

#include <algorithm>

namespace platform::http_server {

WorkerPool::WorkerPool(unsigned threads, std::size_t queueCapacity, Job warmUp, WorkerShares shares)
    : capacity_(queueCapacity), warmUp_(std::move(warmUp)) {
  threads = std::max(1u, threads);
  workersPerClient_ = shares.workersPerClient > 0 ? shares.workersPerClient : std::max(1u, threads / 2);
  queuePerClient_ =
      shares.queuePerClient > 0 ? shares.queuePerClient : std::max<std::size_t>(1, queueCapacity / 2);
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [name, client] : clients_) client.waiting.clear();
    turn_.clear();
    queued_ = 0;
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
}

WorkerPool::Posted WorkerPool::tryPost(const std::string& client, Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queued_ >= capacity_) return Posted::queueFull;
    Client& entry = clients_[client];
    if (entry.waiting.size() >= queuePerClient_) {
      if (entry.waiting.empty() && entry.running == 0) clients_.erase(client);
      return Posted::clientQueueFull;
    }
    if (entry.waiting.empty()) turn_.push_back(client);
    entry.waiting.push_back(std::move(job));
    ++queued_;
  }
  changed_.notify_all();
  return Posted::queued;
}

std::size_t WorkerPool::queued() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

void WorkerPool::waitUntilWarm() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return warm_ == threads_.size() || stopping_; });
}

std::deque<std::string>::iterator WorkerPool::nextInTurn() {
  return std::find_if(turn_.begin(), turn_.end(),
                      [this](const std::string& name) { return clients_[name].running < workersPerClient_; });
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
    std::string name;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || nextInTurn() != turn_.end(); });
      if (stopping_) return;
      const auto next = nextInTurn();
      name = *next;
      turn_.erase(next);
      Client& client = clients_[name];
      job = std::move(client.waiting.front());
      client.waiting.pop_front();
      --queued_;
      ++client.running;
      // To the back of the turn: every other client waiting goes first.
      if (!client.waiting.empty()) turn_.push_back(name);
    }
    job();
    {
      std::lock_guard lock(mutex_);
      Client& client = clients_[name];
      --client.running;
      if (client.running == 0 && client.waiting.empty()) clients_.erase(name);
    }
    // A thread may have waited for this client's share to free.
    changed_.notify_all();
  }
}

}  // namespace platform::http_server
