#pragma once

#include <variant>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

// One colour of a gradient at a location from 0 to 1.
struct GradientStop {
  Color color;
  double location = 0;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// Colours spread evenly (or at explicit stops) from start to end.
struct Gradient {
  std::vector<GradientStop> stops;

  Gradient() = default;
  Gradient(std::initializer_list<Color> colors);  // evenly spaced, as the platform's `Gradient(colors:)`
  explicit Gradient(std::vector<GradientStop> colorStops) : stops(std::move(colorStops)) {}
  friend bool operator==(const Gradient&, const Gradient&) = default;
};

// A gradient along the line between two unit points of the filled rectangle.
struct LinearGradientStyle {
  Gradient gradient;
  UnitPoint startPoint = UnitPoint::top;
  UnitPoint endPoint = UnitPoint::bottom;
  friend bool operator==(const LinearGradientStyle&, const LinearGradientStyle&) = default;
};

// A fill or stroke paint with its type erased (the platform's `AnyShapeStyle`): a colour or a gradient.
struct AnyShapeStyle {
  std::variant<Color, LinearGradientStyle> paint;

  AnyShapeStyle(Color color) : paint(color) {}  // NOLINT(google-explicit-constructor)
  AnyShapeStyle(LinearGradientStyle gradient) : paint(std::move(gradient)) {}  // NOLINT
  friend bool operator==(const AnyShapeStyle&, const AnyShapeStyle&) = default;
};

// How a stroke's ends are drawn.
enum class LineCap { butt, round, square };
// How a stroke's corners are drawn.
enum class LineJoin { miter, round, bevel };

// The platform's stroke description; its defaults are the platform's (width 1, butt, miter, limit 10, no
// dash).
struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;
  std::vector<double> dash = {};
  double dashPhase = 0;
  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

}  // namespace platform::ui
