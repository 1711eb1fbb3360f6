#pragma once

// The render service's answers kept by their strong entity tag, bounded by bytes: a repeat of a request whose
// inputs fix the picture is served without drawing. Least recently used answers leave first; an answer larger
// than an eighth of the bound is never kept, so one transition cannot flush every small picture.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/http_server/http_server.h"

namespace platform::host_serve {

class AnswerCache {
 public:
  explicit AnswerCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  // The answer kept for `tag`, counted as a hit; none (a miss) otherwise.
  std::shared_ptr<const http_server::Response> find(const std::string& tag);
  void store(const std::string& tag, std::shared_ptr<const http_server::Response> answer);

  struct Counts {
    std::uint64_t hits = 0, misses = 0, entries = 0, bytes = 0, maxBytes = 0;
  };
  Counts counts() const;

 private:
  struct Entry {
    std::string tag;
    std::shared_ptr<const http_server::Response> answer;
    std::size_t bytes = 0;
  };
  static std::size_t bytesOf(const std::string& tag, const http_server::Response& answer);

  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byTag_;
  std::size_t bytes_ = 0;
  std::uint64_t hits_ = 0, misses_ = 0;
};

}  // namespace platform::host_serve
