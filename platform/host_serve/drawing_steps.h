#pragma once

// How long each step of a drawing answer takes, for /metrics, once per drawn answer: decode (the stored
// values, or the activity's attributes and state, from the parsed body), layout, draw and encode. PNG is
// drawn and compressed band by band, and the two are timed apart; SVG and PDF are written by Cairo as it
// draws, so all of theirs counts as draw.

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/http_server/histogram.h"

namespace platform::host_serve {

enum class DrawingStep { decode, layout, draw, encode };

class DrawingStepMetrics {
 public:
  static constexpr std::array<double, 10> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                      0.025,  0.05,  0.1,    0.25,  1};

  void add(DrawingStep step, double seconds);
  // `PREFIXdrawing_step_seconds{step=...}` as a Prometheus histogram.
  std::string text(const std::string& prefix) const;

 private:
  mutable std::mutex mutex_;
  std::array<http_server::Histogram, 4> steps_{
      http_server::Histogram(kBuckets), http_server::Histogram(kBuckets), http_server::Histogram(kBuckets),
      http_server::Histogram(kBuckets)};
};

// Adds the time from its construction to its end to `step`.
class StepTimer {
 public:
  StepTimer(DrawingStepMetrics& metrics, DrawingStep step)
      : metrics_(metrics), step_(step), started_(std::chrono::steady_clock::now()) {}
  ~StepTimer() {
    metrics_.add(step_, std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
  }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

 private:
  DrawingStepMetrics& metrics_;
  DrawingStep step_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace platform::host_serve
