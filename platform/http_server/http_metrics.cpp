#include "platform/http_server/http_metrics.h"

#include <algorithm>

namespace platform::http_server {
namespace {

// A label value with the three characters the text format escapes.
std::string labelValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

HttpMetrics::HttpMetrics(std::string prefix) : prefix_(std::move(prefix)) {
  for (const char* reason : kRejectionReasons) rejected_[reason] = 0;
  for (const char* reason : kCutReasons) cut_[reason] = 0;
}

void HttpMetrics::started() {
  std::lock_guard lock(mutex_);
  ++inFlight_;
}

void HttpMetrics::ended() {
  std::lock_guard lock(mutex_);
  --inFlight_;
}

void HttpMetrics::answered(const std::string& route, int status, double seconds) {
  std::lock_guard lock(mutex_);
  ++requests_[{route, status}];
  latency_.try_emplace(route, kBuckets).first->second.observe(seconds);
}

void HttpMetrics::rejected(const std::string& reason) {
  std::lock_guard lock(mutex_);
  ++rejected_[reason];
}

void HttpMetrics::connectionCut(const std::string& reason) {
  std::lock_guard lock(mutex_);
  ++cut_[reason];
}

void HttpMetrics::answerQueued(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  answerBytes_ += bytes;
}

void HttpMetrics::answerGone(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  answerBytes_ -= std::min(bytes, answerBytes_);
}

std::size_t HttpMetrics::answerBytesWaiting() const {
  std::lock_guard lock(mutex_);
  return answerBytes_;
}

std::string HttpMetrics::text() const {
  std::lock_guard lock(mutex_);
  const std::string& p = prefix_;
  std::string out;
  out += "# HELP " + p + "requests_total Requests answered, by route and status.\n";
  out += "# TYPE " + p + "requests_total counter\n";
  for (const auto& [key, count] : requests_) {
    out += p + "requests_total{route=\"" + labelValue(key.first) + "\",status=\"" +
           std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
  }
  out += "# HELP " + p + "request_duration_seconds Time from the request's first byte to its answer.\n";
  out += "# TYPE " + p + "request_duration_seconds histogram\n";
  for (const auto& [route, latency] : latency_)
    latency.appendText(out, p + "request_duration_seconds", "route=\"" + labelValue(route) + "\"");
  out += "# HELP " + p + "requests_in_flight Requests read and not yet answered.\n";
  out += "# TYPE " + p + "requests_in_flight gauge\n";
  out += p + "requests_in_flight " + std::to_string(inFlight_) + "\n";
  out += "# HELP " + p + "requests_rejected_total Requests refused without being served, by reason.\n";
  out += "# TYPE " + p + "requests_rejected_total counter\n";
  for (const auto& [reason, count] : rejected_) {
    out +=
        p + "requests_rejected_total{reason=\"" + labelValue(reason) + "\"} " + std::to_string(count) + "\n";
  }
  out += "# HELP " + p +
         "connections_cut_total Connections closed because the client was too slow, by reason.\n";
  out += "# TYPE " + p + "connections_cut_total counter\n";
  for (const auto& [reason, count] : cut_) {
    out += p + "connections_cut_total{reason=\"" + labelValue(reason) + "\"} " + std::to_string(count) + "\n";
  }
  out += "# HELP " + p + "answer_bytes_waiting Bytes of answers not yet sent to their clients.\n";
  out += "# TYPE " + p + "answer_bytes_waiting gauge\n";
  out += p + "answer_bytes_waiting " + std::to_string(answerBytes_) + "\n";
  return out;
}

std::string HttpMetrics::queuedText(std::size_t queued) const {
  const std::string& p = prefix_;
  return "# HELP " + p + "requests_queued Requests read and waiting for a worker.\n# TYPE " + p +
         "requests_queued gauge\n" + p + "requests_queued " + std::to_string(queued) + "\n";
}

}  // namespace platform::http_server
