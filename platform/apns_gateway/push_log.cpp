#include "platform/apns_gateway/push_log.h"

namespace platform::apns_gateway {

Json recordedPushJson(const RecordedPush& push) {
  Json json = {{"apnsId", push.apnsId},
               {"status", push.status},
               {"reason", push.reason.empty() ? Json(nullptr) : Json(push.reason)},
               {"pushType", push.pushType},
               {"topic", push.topic},
               {"receivedAt", push.receivedAt}};
  if (push.verdict) json.update(*push.verdict);
  return json;
}

void PushLog::add(RecordedPush push) {
  std::lock_guard lock(mutex_);
  pushes_.push_back(std::move(push));
  if (pushes_.size() > capacity_) {
    pushes_.pop_front();
    ++forgotten_;
  }
}

std::vector<RecordedPush> PushLog::pushesTo(const std::string& token) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedPush> found;
  for (const RecordedPush& push : pushes_) {
    if (push.token == token) found.push_back(push);
  }
  return found;
}

std::size_t PushLog::forgotten() const {
  std::lock_guard lock(mutex_);
  return forgotten_;
}

}  // namespace platform::apns_gateway
