#include "platform/host_serve/drawing_steps.h"

namespace platform::host_serve {
namespace {

constexpr std::array<const char*, 4> kStepNames = {"decode", "layout", "draw", "encode"};

}  // namespace

void DrawingStepMetrics::add(DrawingStep step, double seconds) {
  std::lock_guard lock(mutex_);
  steps_[static_cast<std::size_t>(step)].observe(seconds);
}

std::string DrawingStepMetrics::text(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  const std::string name = prefix + "drawing_step_seconds";
  std::string out =
      "# HELP " + name + " Time of each step of a drawing answer (decode, layout, draw, encode).\n";
  out += "# TYPE " + name + " histogram\n";
  for (std::size_t s = 0; s < steps_.size(); ++s)
    steps_[s].appendText(out, name, std::string("step=\"") + kStepNames[s] + "\"");
  return out;
}

}  // namespace platform::host_serve
