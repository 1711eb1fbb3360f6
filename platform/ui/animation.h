#pragma once

namespace platform::ui {

// A timing curve with a duration, as `animation(_:value:)` takes it.
struct Animation {
  // Cubic-Bézier control points (x1, y1, x2, y2) between (0, 0) and (1, 1).
  double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
  double duration = 0.35;

  // The platform's ease-in-out: control points (0.42, 0) and (0.58, 1); 0.35 s unless given.
  static constexpr Animation easeInOut(double duration = 0.35) { return {0.42, 0, 0.58, 1, duration}; }
  static constexpr Animation easeIn(double duration = 0.35) { return {0.42, 0, 1, 1, duration}; }
  static constexpr Animation easeOut(double duration = 0.35) { return {0, 0, 0.58, 1, duration}; }
  static constexpr Animation linear(double duration = 0.35) { return {0, 0, 1, 1, duration}; }

  // The eased progress (0 to 1) after `elapsed` seconds; 1 once the duration has passed.
  double progress(double elapsed) const;
  // The curve's value at time fraction `x` in [0, 1].
  double curve(double x) const;

  friend bool operator==(const Animation&, const Animation&) = default;
};

// Free spelling that reads like the platform: `.animation(easeInOut(0.3), progress)`.
constexpr Animation easeInOut(double duration = 0.35) { return Animation::easeInOut(duration); }

}  // namespace platform::ui
