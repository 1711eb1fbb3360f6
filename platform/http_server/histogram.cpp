#include "platform/http_server/histogram.h"

#include <charconv>

namespace platform::http {

void Histogram::observe(double seconds) {
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    if (seconds <= bounds_[i]) ++counts_[i];
  }
  ++count_;
  sum_ += seconds;
}

void Histogram::appendText(std::string& out, const std::string& name, const std::string& labels) const {
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    out += name + "_bucket{" + labels + ",le=\"" + metricNumber(bounds_[i]) + "\"} " +
           std::to_string(counts_[i]) + "\n";
  }
  out += name + "_bucket{" + labels + ",le=\"+Inf\"} " + std::to_string(count_) + "\n";
  out += name + "_sum{" + labels + "} " + metricNumber(sum_) + "\n";
  out += name + "_count{" + labels + "} " + std::to_string(count_) + "\n";
}

std::string metricNumber(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace platform::http
