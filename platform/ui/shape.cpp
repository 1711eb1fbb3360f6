#include "platform/ui/shape.h"

#include <algorithm>

#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Shapes, colours and gradients take the whole proposal; an unspecified axis takes 10 (the platform's
// stand-in ideal size of every shape).
class ShapeNode final : public ViewNode {
 public:
  ShapeNode(LayoutNodeKind kind, ShapeContent content, bool fillWithForeground)
      : kind_(kind), content_(std::move(content)), fillWithForeground_(fillWithForeground) {}

  Size measure(const ProposedSize& proposal, const LayoutContext&) const override {
    return proposal.replacingUnspecifiedDimensions();
  }
  LayoutNode place(const Rect& bounds, const ProposedSize&, const LayoutContext& context) const override {
    LayoutNode node = containerNode(kind_, bounds, {});
    ShapeContent content = content_;
    if (fillWithForeground_) content.fill = context.environment.foregroundColor.value_or(Color::black());
    node.content = std::move(content);
    return node;
  }

 private:
  LayoutNodeKind kind_;
  ShapeContent content_;
  bool fillWithForeground_;
};

View shapeView(const Shape& shape, std::optional<AnyShapeStyle> fill, std::optional<ShapeStroke> stroke,
               bool fillWithForeground) {
  ShapeContent content{shape.geometry(), shape.trimFrom(), shape.trimTo(), std::move(fill),
                       std::move(stroke)};
  return View(std::make_shared<ShapeNode>(LayoutNodeKind::shape, std::move(content), fillWithForeground));
}

}  // namespace

const char* shapeKindName(ShapeGeometry::Kind kind) {
  switch (kind) {
    case ShapeGeometry::Kind::rectangle:
      return "rectangle";
    case ShapeGeometry::Kind::roundedRectangle:
      return "roundedRectangle";
    case ShapeGeometry::Kind::capsule:
      return "capsule";
    case ShapeGeometry::Kind::circle:
      return "circle";
    case ShapeGeometry::Kind::ellipse:
      return "ellipse";
  }
  return "shape";
}

Gradient::Gradient(std::initializer_list<Color> colors) {
  std::size_t count = colors.size();
  std::size_t index = 0;
  for (const Color& color : colors) {
    double location = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0;
    stops.push_back({color, location});
    ++index;
  }
}

Shape Shape::trim(double from, double to) const {
  Shape trimmed = *this;
  trimmed.trimFrom_ = std::clamp(from, 0.0, 1.0);
  trimmed.trimTo_ = std::clamp(to, 0.0, 1.0);
  return trimmed;
}

View Shape::fill(const AnyShapeStyle& style) const { return shapeView(*this, style, std::nullopt, false); }

View Shape::stroke(const AnyShapeStyle& style, const StrokeStyle& strokeStyle) const {
  return shapeView(*this, std::nullopt, ShapeStroke{style, strokeStyle}, false);
}

View Shape::stroke(const AnyShapeStyle& style, double lineWidth) const {
  StrokeStyle strokeStyle;
  strokeStyle.lineWidth = lineWidth;
  return stroke(style, strokeStyle);
}

Shape::operator View() const { return shapeView(*this, std::nullopt, std::nullopt, true); }

const ShapeGeometry& shapeGeometryOf(const Shape& shape) { return shape.geometry(); }

Shape Rectangle() {
  return Shape(ShapeGeometry{ShapeGeometry::Kind::rectangle, 0, RoundedCornerStyle::circular});
}
Shape RoundedRectangle(double cornerRadius, RoundedCornerStyle style) {
  return Shape(ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, cornerRadius, style});
}
Shape Capsule(RoundedCornerStyle style) {
  return Shape(ShapeGeometry{ShapeGeometry::Kind::capsule, 0, style});
}
Shape Circle() { return Shape(ShapeGeometry{ShapeGeometry::Kind::circle, 0, RoundedCornerStyle::circular}); }
Shape Ellipse() {
  return Shape(ShapeGeometry{ShapeGeometry::Kind::ellipse, 0, RoundedCornerStyle::circular});
}

LinearGradient::operator View() const {
  ShapeContent content{ShapeGeometry{}, 0, 1, AnyShapeStyle(style_), std::nullopt};
  return View(std::make_shared<ShapeNode>(LayoutNodeKind::gradient, std::move(content), false));
}

View colorView(const Color& color) {
  ShapeContent content{ShapeGeometry{}, 0, 1, AnyShapeStyle(color), std::nullopt};
  return View(std::make_shared<ShapeNode>(LayoutNodeKind::color, std::move(content), false));
}

// A colour is a shape's fill, so its view is made here, beside the shapes, and view.cpp needs no shape.
View::View(const Color& color) : View(colorView(color)) {}

}  // namespace platform::ui
