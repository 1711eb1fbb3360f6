#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace platform::http_server {

// Closes connections that have not delivered a whole request within the read timeout, counted from the
// accept or, on a kept-alive connection, from the end of the previous answer. The server library's own
// timer restarts with every byte and does not run until the headers are in, so a client sending a byte a
// second would otherwise hold its connection for ever. A connection is cut by shutting its socket down:
// the library then sees the end of the stream and closes it on its own thread.
class ConnectionSweep {
 public:
  struct Connection;
  enum class Phase { waiting, reading, answering };

  // `onCut` runs, on the sweep's thread, for every connection cut, with whether a request was under way
  // (its headers read) at the time.
  ConnectionSweep(std::chrono::milliseconds readTimeout, std::function<void(bool requestBegun)> onCut);
  ~ConnectionSweep();
  ConnectionSweep(const ConnectionSweep&) = delete;
  ConnectionSweep& operator=(const ConnectionSweep&) = delete;

  // The library's thread reports each connection's life: accepted with its socket, headers read, request
  // whole (or answered early), answer sent, closed. A connection must not be used after `closed`.
  Connection* opened(int socket);
  void set(Connection* connection, Phase phase);
  void answered(Connection* connection);
  void closed(Connection* connection);
  // Whether the sweep cut this connection.
  bool wasCut(const Connection* connection);

 private:
  void run();

  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds readTimeout_;
  const std::chrono::milliseconds period_;
  std::function<void(bool)> onCut_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::list<Connection> connections_;
  std::thread thread_;
};

}  // namespace platform::http_server
