#pragma once

#include <optional>

#include "platform/ui/shape_geometry.h"
#include "platform/ui/shape_style.h"
#include "platform/ui/view.h"

namespace platform::ui {

// A shape value: an outline that takes the whole proposal (10 × 10 when unspecified), trimmed along its own
// drawing direction, then filled or stroked. Used as a view unfilled, it is filled with the foreground
// colour.
class Shape : public ViewModifiers<Shape> {
 public:
  explicit Shape(ShapeGeometry geometry) : geometry_(geometry) {}

  // Keeps the part from `from` to `to` of the outline (a circle starts at three o'clock, clockwise on
  // screen).
  Shape trim(double from, double to) const;
  View fill(const AnyShapeStyle& style) const;
  // A stroke centred on the outline (half of it lies outside the frame).
  View stroke(const AnyShapeStyle& style, const StrokeStyle& strokeStyle) const;
  View stroke(const AnyShapeStyle& style, double lineWidth = 1) const;

  const ShapeGeometry& geometry() const { return geometry_; }
  double trimFrom() const { return trimFrom_; }
  double trimTo() const { return trimTo_; }

  operator View() const;  // NOLINT(google-explicit-constructor)

 private:
  ShapeGeometry geometry_;
  double trimFrom_ = 0;
  double trimTo_ = 1;
};

Shape Rectangle();
// Corner radius in points, continuous corners unless told otherwise.
Shape RoundedRectangle(double cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::continuous);
// A stadium: a rounded rectangle whose radius is half its shorter side.
Shape Capsule(RoundedCornerStyle style = RoundedCornerStyle::continuous);
// The circle inscribed in (and centred in) the given rectangle.
Shape Circle();
Shape Ellipse();

// A linear gradient between two unit points: a view that fills what it is offered, and a shape style.
class LinearGradient : public ViewModifiers<LinearGradient> {
 public:
  LinearGradient(Gradient gradient, UnitPoint startPoint, UnitPoint endPoint)
      : style_{std::move(gradient), startPoint, endPoint} {}
  const LinearGradientStyle& style() const { return style_; }
  operator AnyShapeStyle() const { return AnyShapeStyle(style_); }  // NOLINT(google-explicit-constructor)
  operator View() const;                                            // NOLINT(google-explicit-constructor)

 private:
  LinearGradientStyle style_;
};

// A colour as a view: it fills what it is offered (kind "color" in the layout dump).
View colorView(const Color& color);

}  // namespace platform::ui
