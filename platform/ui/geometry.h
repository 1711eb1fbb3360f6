#pragma once

#include <cmath>
#include <limits>

namespace platform::ui {

// The unbounded length of flexible frames (`maxWidth: .infinity`).
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// A point in points (1/72 in at scale 1), y growing downwards.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A width and a height in points.
struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle as origin and size, never as inclusive corners.
struct Rect {
  Point origin;
  Size size;

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  Rect offsetBy(double dx, double dy) const { return {{origin.x + dx, origin.y + dy}, size}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The two layout axes; stacks run along one and align along the other.
enum class Axis { horizontal, vertical };

inline double along(const Size& size, Axis axis) {
  return axis == Axis::horizontal ? size.width : size.height;
}
inline double across(const Size& size, Axis axis) {
  return axis == Axis::horizontal ? size.height : size.width;
}
inline Size sizeAlong(Axis axis, double main, double cross) {
  return axis == Axis::horizontal ? Size{main, cross} : Size{cross, main};
}

// One edge of a rectangle, in the platform's left-to-right terms.
enum class Edge { top, leading, bottom, trailing };

// A set of edges, written `Edge::top | Edge::bottom` or `Edges::all()`.
struct Edges {
  bool top = false;
  bool leading = false;
  bool bottom = false;
  bool trailing = false;

  constexpr Edges() = default;
  constexpr Edges(bool t, bool l, bool b, bool r) : top(t), leading(l), bottom(b), trailing(r) {}
  constexpr Edges(Edge edge)  // NOLINT(google-explicit-constructor): one edge reads as a set of one
      : top(edge == Edge::top),
        leading(edge == Edge::leading),
        bottom(edge == Edge::bottom),
        trailing(edge == Edge::trailing) {}
  static constexpr Edges all() { return {true, true, true, true}; }
  static constexpr Edges horizontal() { return {false, true, false, true}; }
  static constexpr Edges vertical() { return {true, false, true, false}; }
  friend constexpr Edges operator|(Edges a, Edges b) {
    return {a.top || b.top, a.leading || b.leading, a.bottom || b.bottom, a.trailing || b.trailing};
  }
  friend bool operator==(const Edges&, const Edges&) = default;
};
constexpr Edges operator|(Edge a, Edge b) { return Edges(a) | Edges(b); }

// Insets on each edge, in points.
struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;

  static constexpr EdgeInsets on(Edges edges, double length) {
    return {edges.top ? length : 0, edges.leading ? length : 0, edges.bottom ? length : 0,
            edges.trailing ? length : 0};
  }
  double horizontal() const { return leading + trailing; }
  double vertical() const { return top + bottom; }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Where a child sits across a vertical stack, or horizontally inside a frame.
enum class HorizontalAlignment { leading, center, trailing };
// Where a child sits across a horizontal stack, or vertically inside a frame.
enum class VerticalAlignment { top, center, bottom };

// A two-axis alignment for frames, layered stacks, overlays and backgrounds.
struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static const Alignment center, leading, trailing, top, bottom, topLeading, topTrailing, bottomLeading,
      bottomTrailing;
  friend bool operator==(const Alignment&, const Alignment&) = default;
};
inline constexpr Alignment Alignment::center{HorizontalAlignment::center, VerticalAlignment::center};
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::topLeading{HorizontalAlignment::leading, VerticalAlignment::top};
inline constexpr Alignment Alignment::topTrailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline constexpr Alignment Alignment::bottomLeading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing,
                                                     VerticalAlignment::bottom};

// The offset that puts a child of `child` size at `alignment` inside `container`.
inline double alignedOffset(double container, double child, HorizontalAlignment alignment) {
  switch (alignment) {
    case HorizontalAlignment::leading:
      return 0;
    case HorizontalAlignment::trailing:
      return container - child;
    case HorizontalAlignment::center:
      break;
  }
  return (container - child) / 2;
}
inline double alignedOffset(double container, double child, VerticalAlignment alignment) {
  switch (alignment) {
    case VerticalAlignment::top:
      return 0;
    case VerticalAlignment::bottom:
      return container - child;
    case VerticalAlignment::center:
      break;
  }
  return (container - child) / 2;
}
// The rectangle of a child of `child` size aligned inside `container`.
inline Rect alignedRect(const Rect& container, const Size& child, Alignment alignment) {
  return {{container.origin.x + alignedOffset(container.size.width, child.width, alignment.horizontal),
           container.origin.y + alignedOffset(container.size.height, child.height, alignment.vertical)},
          child};
}

// A point in a view's unit square: (0, 0) top leading, (1, 1) bottom trailing.
struct UnitPoint {
  double x = 0;
  double y = 0;
  static const UnitPoint top, bottom, leading, trailing, center, topLeading, topTrailing, bottomLeading,
      bottomTrailing;
  friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};
inline constexpr UnitPoint UnitPoint::top{0.5, 0};
inline constexpr UnitPoint UnitPoint::bottom{0.5, 1};
inline constexpr UnitPoint UnitPoint::leading{0, 0.5};
inline constexpr UnitPoint UnitPoint::trailing{1, 0.5};
inline constexpr UnitPoint UnitPoint::center{0.5, 0.5};
inline constexpr UnitPoint UnitPoint::topLeading{0, 0};
inline constexpr UnitPoint UnitPoint::topTrailing{1, 0};
inline constexpr UnitPoint UnitPoint::bottomLeading{0, 1};
inline constexpr UnitPoint UnitPoint::bottomTrailing{1, 1};

// An angle; positive turns clockwise on screen because y grows downwards.
struct Angle {
  double radians = 0;
  static constexpr Angle degrees(double value) { return {value * 3.14159265358979323846 / 180}; }
  static constexpr Angle fromRadians(double value) { return {value}; }
  friend bool operator==(const Angle&, const Angle&) = default;
};

}  // namespace platform::ui
