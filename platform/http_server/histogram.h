#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::http_server {

// A Prometheus histogram of seconds over fixed bucket bounds. Not locked: the metrics that own it hold their
// own lock around every use.
class Histogram {
 public:
  // `bounds` (ascending upper bounds, in seconds) must outlive the histogram: a table of constants.
  explicit Histogram(std::span<const double> bounds) : bounds_(bounds), counts_(bounds.size()) {}

  void observe(double seconds);
  // Appends the lines `NAME_bucket{LABELS,le="..."}`, `NAME_sum{LABELS}` and `NAME_count{LABELS}`.
  void appendText(std::string& out, const std::string& name, const std::string& labels) const;

 private:
  std::span<const double> bounds_;
  std::vector<std::uint64_t> counts_;
  std::uint64_t count_ = 0;
  double sum_ = 0;
};

// The shortest text that reads back as the same double: bucket bounds as written (0.1, not
// 0.10000000000000001), sums without lost precision.
std::string metricNumber(double value);

}  // namespace platform::http_server
