/*
 * Collects the seconds spent in each drawing step and prints them as text histograms. add counts
 * one time and text reports the totals so far; both take the same mutex, so a report never shows a
 * half-counted time.
 */
#include "platform/host/drawing_steps.h"

#include <cstdio>

namespace platform::host {
namespace {

// Indexed by the step's numeric value, so the order must follow DrawingStep.
constexpr std::array<const char*, 4> kStepNames = {"decode", "layout", "draw", "encode"};

// Bucket bounds as they are written in the table above ("0.0005", not 0.00050000000000000001).
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

void DrawingStepMetrics::add(DrawingStep step, double seconds) {
  std::lock_guard lock(mutex_);
  Histogram& histogram = steps_[static_cast<std::size_t>(step)];
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    // Counts are cumulative: a time goes into each bucket whose bound it does not exceed, so text
    // can print them without summing. A time above the last bound reaches only count, which text
    // prints as the +Inf bucket.
    if (seconds <= kBuckets[i]) ++histogram.counts[i];
  }
  ++histogram.count;
  histogram.sum += seconds;
}

std::string DrawingStepMetrics::text(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  const std::string name = prefix + "drawing_step_seconds";
  std::string out =
      "# HELP " + name + " Time of each step of a drawing answer (decode, layout, draw, encode).\n";
  out += "# TYPE " + name + " histogram\n";
  for (std::size_t s = 0; s < steps_.size(); ++s) {
    const Histogram& histogram = steps_[s];
    const std::string label = std::string("step=\"") + kStepNames[s] + "\"";
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      out += name + "_bucket{" + label + ",le=\"" + number(kBuckets[i]) + "\"} " +
             std::to_string(histogram.counts[i]) + "\n";
    }
    out += name + "_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(histogram.count) + "\n";
    char sum[32];
    std::snprintf(sum, sizeof sum, "%.9g", histogram.sum);
    out += name + "_sum{" + label + "} " + sum + "\n";
    out += name + "_count{" + label + "} " + std::to_string(histogram.count) + "\n";
  }
  return out;
}

}  // namespace platform::host
