#pragma once

// Every push the gateway answered, in arrival order, for the inspection API. Shared by the HTTP/2 thread that
// adds and the inspection server's threads that read.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/json.h"

namespace platform::apns_gateway {

struct RecordedPush {
  std::string token;  // lower-case, as the path named it
  std::string apnsId;
  int status = 200;
  std::string reason;  // empty for 200
  std::string pushType;
  std::string topic;
  double receivedAt = 0;        // seconds since 1970
  std::optional<Json> verdict;  // a delivered liveactivity push's: {"verdict", "event", "problems"}
  std::string payload;          // a delivered liveactivity push's, for the replay
};

// {"apnsId", "status", "reason" (null for 200), "pushType", "topic", "receivedAt"} and the verdict's fields.
Json recordedPushJson(const RecordedPush& push);

class PushLog {
 public:
  // The oldest pushes are forgotten past `capacity`, so that a long run holds bounded memory.
  explicit PushLog(std::size_t capacity) : capacity_(capacity) {}

  void add(RecordedPush push);
  std::vector<RecordedPush> pushesTo(const std::string& token) const;
  // How many pushes were forgotten to stay within the capacity.
  std::size_t forgotten() const;

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<RecordedPush> pushes_;
  std::size_t forgotten_ = 0;
};

}  // namespace platform::apns_gateway
