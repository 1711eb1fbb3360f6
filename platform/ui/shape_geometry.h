#pragma once

#include <algorithm>

#include "platform/ui/geometry.h"

namespace platform::ui {

// Quarter-circle corners, or the platform's continuous-curvature ("squircle") corners.
enum class RoundedCornerStyle { circular, continuous };

// The outline of a shape, evaluated in whatever rectangle the shape is given.
struct ShapeGeometry {
  enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse };
  Kind kind = Kind::rectangle;
  double cornerRadius = 0;
  RoundedCornerStyle cornerStyle = RoundedCornerStyle::continuous;

  // The corner radius used in `rect`: a radius over half the shorter side is reduced to that half.
  double effectiveCornerRadius(const Rect& rect) const {
    double half = std::min(rect.size.width, rect.size.height) / 2;
    switch (kind) {
      case Kind::roundedRectangle:
        return std::clamp(cornerRadius, 0.0, std::max(half, 0.0));
      case Kind::capsule:
        return std::max(half, 0.0);
      default:
        return 0;
    }
  }
  friend bool operator==(const ShapeGeometry&, const ShapeGeometry&) = default;
};

// Lower-case name for the layout dump ("circle", "roundedRectangle", ...).
const char* shapeKindName(ShapeGeometry::Kind kind);

}  // namespace platform::ui
