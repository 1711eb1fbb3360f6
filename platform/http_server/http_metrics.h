#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/http_server/histogram.h"

namespace platform::http_server {

// What a server counts, written out in the Prometheus text format (version 0.0.4): requests by route and
// status, a latency histogram by route, requests in flight and requests refused by reason.
class HttpMetrics {
 public:
  // Upper bounds of the latency buckets, in seconds: from 50 µs, as an answer from the cache takes 0.1 ms.
  static constexpr std::array<double, 16> kBuckets = {
      0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};
  // Every reason the server refuses a request or cuts a connection for: each has a sample from the start,
  // 0 until its first event, so that a rate over it reads 0 rather than nothing.
  static constexpr std::array<const char*, 8> kRejectionReasons = {
      "bad_framing", "uri_too_long", "headers_too_large", "too_large",
      "queue_full",  "deadline",     "shutting_down",     "answers_waiting"};
  static constexpr std::array<const char*, 3> kCutReasons = {"no_request", "slow_request", "idle_timeout"};

  explicit HttpMetrics(std::string prefix);

  // A request enters and leaves the in-flight count.
  void started();
  void ended();
  // A request answered with `status` after `seconds`.
  void answered(const std::string& route, int status, double seconds);
  // A request refused before a worker saw it: "queue_full", "too_large", "deadline", "shutting_down", ...
  void rejected(const std::string& reason);
  // A connection the server closed because its client was too slow: "slow_request" (headers read, the rest
  // late), "no_request" (no whole header within the read timeout: silent or trickling), "idle_timeout" (no
  // traffic, as when a client stops reading its answer).
  void connectionCut(const std::string& reason);
  // Bytes of answers handed to the network thread and not yet sent.
  void answerQueued(std::size_t bytes);
  void answerGone(std::size_t bytes);
  std::size_t answerBytesWaiting() const;

  std::string text() const;
  // The gauge of requests waiting for a worker, `queued` of them, in the same format.
  std::string queuedText(std::size_t queued) const;

 private:
  const std::string prefix_;
  mutable std::mutex mutex_;
  std::int64_t inFlight_ = 0;
  std::map<std::pair<std::string, int>, std::uint64_t> requests_;
  std::map<std::string, Histogram> latency_;
  std::map<std::string, std::uint64_t> rejected_;
  std::map<std::string, std::uint64_t> cut_;
  std::size_t answerBytes_ = 0;
};

}  // namespace platform::http_server
