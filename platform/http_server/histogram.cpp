#include "platform/http_server/histogram.h"

#include <charconv>
#include <cmath>

namespace platform::http_server {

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
  // Plain decimals where they stay short (0.0001, not 1e-04: a bucket's bound reads as the table writes it).
  const double size = std::fabs(value);
  const bool plain = value == 0 || (size >= 1e-6 && size < 1e15);
  const auto result = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                            : std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace platform::http_server
