#include "platform/host_serve/answer_cache.h"

namespace platform::host_serve {

std::size_t AnswerCache::bytesOf(const std::string& tag, const http_server::Response& answer) {
  // The entry's own bookkeeping (list and map nodes, strings' headers) is about 200 bytes.
  std::size_t bytes = 200 + tag.size() * 2 + answer.body.size() + answer.contentType.size();
  for (const auto& [name, value] : answer.headers) bytes += name.size() + value.size() + 64;
  return bytes;
}

std::shared_ptr<const http_server::Response> AnswerCache::find(const std::string& tag) {
  std::lock_guard lock(mutex_);
  const auto found = byTag_.find(tag);
  if (found == byTag_.end()) {
    ++misses_;
    return nullptr;
  }
  order_.splice(order_.begin(), order_, found->second);
  ++hits_;
  return found->second->answer;
}

void AnswerCache::store(const std::string& tag, std::shared_ptr<const http_server::Response> answer) {
  const std::size_t bytes = bytesOf(tag, *answer);
  if (bytes > maxBytes_ / 8) return;
  std::lock_guard lock(mutex_);
  if (byTag_.count(tag)) return;  // drawn twice at once: the same bytes
  order_.push_front({tag, std::move(answer), bytes});
  byTag_.emplace(tag, order_.begin());
  bytes_ += bytes;
  while (bytes_ > maxBytes_) {
    bytes_ -= order_.back().bytes;
    byTag_.erase(order_.back().tag);
    order_.pop_back();
  }
}

AnswerCache::Counts AnswerCache::counts() const {
  std::lock_guard lock(mutex_);
  return {hits_, misses_, order_.size(), bytes_, maxBytes_};
}

}  // namespace platform::host_serve
