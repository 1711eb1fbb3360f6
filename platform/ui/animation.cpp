/*
 * Turns elapsed seconds into eased progress. `progress` settles both ends and passes the time
 * fraction to `curve`, which finds the Bézier parameter whose x is that fraction and returns the y
 * there.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {
namespace {

double bezier(double t, double p1, double p2) {
  double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2) {
  double u = 1 - t;
  return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

}  // namespace

double Animation::curve(double x) const {
  x = std::clamp(x, 0.0, 1.0);
  if (x == 0 || x == 1) return x;
  // Solve bezier_x(t) = x: Newton steps, then bisection if the slope is too flat.
  double t = x;
  for (int i = 0; i < 8; ++i) {
    double error = bezier(t, x1, x2) - x;
    if (std::fabs(error) < 1e-9) return bezier(t, y1, y2);
    double slope = bezierSlope(t, x1, x2);
    // Dividing by a near-zero slope would throw the step far off, so bisection takes over, as it
    // does when eight steps do not converge.
    if (std::fabs(slope) < 1e-6) break;
    t = std::clamp(t - error / slope, 0.0, 1.0);
  }
  double low = 0;
  double high = 1;
  t = x;
  for (int i = 0; i < 60; ++i) {
    double value = bezier(t, x1, x2);
    if (std::fabs(value - x) < 1e-10) break;
    // Halving relies on x rising with t, which holds while x1 and x2 lie in [0, 1].
    if (value < x)
      low = t;
    else
      high = t;
    t = (low + high) / 2;
  }
  return bezier(t, y1, y2);
}

double Animation::progress(double elapsed) const {
  if (duration <= 0 || elapsed >= duration) return 1;
  if (elapsed <= 0) return 0;
  return curve(elapsed / duration);
}

}  // namespace platform::ui
