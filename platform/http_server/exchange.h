#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_server/connection_sweep.h"
#include "platform/http_server/http_server.h"

struct MHD_Connection;

namespace platform::http_server {

using Clock = std::chrono::steady_clock;

// One request from its first byte to its answer. The network thread owns the fields above the mutex; the
// answer is set once, by whoever comes first: the worker, the deadline or the shutdown.
struct Exchange {
  MHD_Connection* connection = nullptr;
  Clock::time_point started;
  Clock::time_point deadline;
  RouteInfo route;
  Request request;
  std::string peer;
  std::size_t discarded = 0;
  bool tooLarge = false;
  bool dispatched = false;
  int sentStatus = 0;
  std::size_t sentBytes = 0;
  std::string cutBecause;  // why the server closed the connection without an answer
  std::vector<std::pair<std::string, std::string>> logFields;
  ConnectionSweep::Connection* tracked = nullptr;

  std::mutex mutex;
  std::optional<Response> answer;
  bool suspended = false;
};

// Sets the answer unless one was set, runs `counted` (whatever the answer's reason counts) and only then
// wakes the connection if it waits for it, so a client that reads the metrics after its answer sees it
// counted. True when this call set it.
bool complete(Exchange& exchange, Response response, const std::function<void()>& counted = nullptr);

}  // namespace platform::http_server
