#include "platform/http_server/connection_sweep.h"

#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace platform::http_server {

struct ConnectionSweep::Connection {
  int socket = -1;
  Clock::time_point since;  // when the wait for the current request began
  Phase phase = Phase::waiting;
  bool cut = false;
  std::list<Connection>::iterator self;
};

namespace {

// How often the sweep looks: a tenth of the read timeout, so a connection lives at most 10% past it, but
// not more often than every 20 ms nor less often than every 500 ms.
std::chrono::milliseconds sweepPeriod(std::chrono::milliseconds readTimeout) {
  return std::clamp(readTimeout / 10, std::chrono::milliseconds(20), std::chrono::milliseconds(500));
}

}  // namespace

ConnectionSweep::ConnectionSweep(std::chrono::milliseconds readTimeout, std::function<void(bool)> onCut)
    : readTimeout_(readTimeout), period_(sweepPeriod(readTimeout)), onCut_(std::move(onCut)) {
  thread_ = std::thread([this] { run(); });
}

ConnectionSweep::~ConnectionSweep() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  thread_.join();
}

ConnectionSweep::Connection* ConnectionSweep::opened(int socket) {
  std::lock_guard lock(mutex_);
  connections_.push_front({socket, Clock::now(), Phase::waiting, false, {}});
  connections_.front().self = connections_.begin();
  return &connections_.front();
}

void ConnectionSweep::set(Connection* connection, Phase phase) {
  std::lock_guard lock(mutex_);
  connection->phase = phase;
}

void ConnectionSweep::answered(Connection* connection) {
  std::lock_guard lock(mutex_);
  connection->phase = Phase::waiting;
  connection->since = Clock::now();
}

void ConnectionSweep::closed(Connection* connection) {
  std::lock_guard lock(mutex_);
  connections_.erase(connection->self);
}

bool ConnectionSweep::wasCut(const Connection* connection) {
  std::lock_guard lock(mutex_);
  return connection->cut;
}

void ConnectionSweep::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    stopping_.wait_for(lock, period_);
    const auto now = Clock::now();
    std::vector<bool> cut;
    for (Connection& connection : connections_) {
      if (connection.cut || connection.phase == Phase::answering || now - connection.since <= readTimeout_)
        continue;
      // Under the lock, so the socket is still the connection's: the library reports `closed` before it
      // closes the descriptor.
      ::shutdown(connection.socket, SHUT_RDWR);
      connection.cut = true;
      cut.push_back(connection.phase == Phase::reading);
    }
    lock.unlock();
    for (bool begun : cut) onCut_(begun);
    lock.lock();
  }
}

}  // namespace platform::http_server
