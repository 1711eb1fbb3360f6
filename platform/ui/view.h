#pragma once

// View values: what a view tree is made of. A view is an immutable value; layout turns it into a separate
// tree of frames (layout.h), which the renderer draws and the layout dump prints. Trees read like the
// platform's:
//
//   VStack(HorizontalAlignment::center, 0, {
//       HStack(VerticalAlignment::center, 0, {
//           Text("Your Streak").font(medium18).foregroundColor(white)
//               .frame({.maxWidth = infinity, .alignment = Alignment::leading})
//               .padding(Edge::leading, 6),
//           iconImage("NovaluLogoSmall", 32, 4),
//       }),
//       ...
//   })
//
// Leaves are `Text`, `Image`, shapes (`Circle()`, `Capsule()`, `Rectangle()`, `RoundedRectangle(r)`),
// `Color` and `LinearGradient`; containers are `HStack`, `VStack`, `ZStack`, `ForEach`, `GeometryReader`
// and `EnvironmentReader`; every modifier is a member returning a new `View`, innermost first.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/environment.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/shape_geometry.h"

namespace platform::ui {

class ViewNode;
class View;
class Shape;

// `frame(width:height:alignment:)`: an unset axis behaves like the child.
struct FixedFrame {
  std::optional<double> width = std::nullopt;
  std::optional<double> height = std::nullopt;
  Alignment alignment = Alignment::center;
};

// `frame(minWidth:idealWidth:maxWidth:minHeight:idealHeight:maxHeight:alignment:)`; maxima may be `infinity`.
struct FlexibleFrame {
  std::optional<double> minWidth = std::nullopt;
  std::optional<double> idealWidth = std::nullopt;
  std::optional<double> maxWidth = std::nullopt;
  std::optional<double> minHeight = std::nullopt;
  std::optional<double> idealHeight = std::nullopt;
  std::optional<double> maxHeight = std::nullopt;
  Alignment alignment = Alignment::center;
};

// How `aspectRatio` fits a ratio into a proposal: inside it (fit) or covering it (fill).
enum class ContentMode { fit, fill };

// The platform's default padding on each edge.
inline constexpr double kDefaultPadding = 16;

// The modifiers every view offers; each wraps the view in a new one and leaves the original untouched.
template <class Derived>
class ViewModifiers {
 public:
  // Fixed frame of the given width and/or height.
  View frame(std::optional<double> width, std::optional<double> height,
             Alignment alignment = Alignment::center) const;
  View frame(const FixedFrame& frame) const;
  // Flexible frame: the proposal clamped into [min, max], an unspecified proposal replaced by the ideal.
  View frame(const FlexibleFrame& frame) const;
  View padding(double length = kDefaultPadding) const;
  View padding(Edges edges, double length = kDefaultPadding) const;
  View padding(EdgeInsets insets) const;
  // A secondary view proposed this view's size and aligned over it; it never changes the layout.
  View overlay(const View& overlay, Alignment alignment = Alignment::center) const;
  View background(const View& background, Alignment alignment = Alignment::center) const;
  // The widget's container background: drawn behind the whole container, whatever this view's frame.
  View containerBackground(const View& background, Alignment alignment = Alignment::center) const;
  // Shifts the drawing; the parent still places the view at its original frame.
  View offset(double x, double y) const;
  View opacity(double opacity) const;
  View clipShape(const Shape& shape) const;
  // Rotates the drawing about the view's centre.
  View rotationEffect(Angle angle) const;
  View ignoresSafeArea(Edges edges = Edges::all()) const;
  // Environment for this view and everything beneath it.
  View font(const Font& font) const;
  View foregroundColor(const Color& color) const;
  View lineLimit(std::optional<int> lines) const;
  View minimumScaleFactor(double factor) const;
  View transformEnvironment(std::function<void(EnvironmentValues&)> transform) const;
  // Rewrites the proposal to a ratio (the child's own when none) before asking the child.
  View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
  View aspectRatio(ContentMode mode) const;
  // Animates the subtree's numbers when `value` differs from the previous evaluation's.
  View animation(const Animation& animation, double value) const;
  View id(std::string identity) const;
  View layoutPriority(double priority) const;
  // The link handed to the containing app when the presentation is tapped.
  View widgetURL(std::string url) const;
  // Proposes unspecified (ideal size) on the chosen axes.
  View fixedSize(bool horizontal = true, bool vertical = true) const;
  // In the accented rendering mode (a tinted home screen), puts the subtree in the accent group: drawn as a
  // template in the accent colour instead of the default group's.
  View widgetAccentable(bool accentable = true) const;
  // How the full-colour images of the subtree are drawn in the accented rendering mode (desaturated when
  // nothing says otherwise). The platform offers it on images only; here it reaches the images beneath.
  View widgetAccentedRenderingMode(WidgetAccentedRenderingMode mode) const;

 private:
  View self() const;
};

// A view value with its type erased (`AnyView`). Copies share the immutable node.
class View : public ViewModifiers<View> {
 public:
  // The empty view: takes no space and draws nothing.
  View();
  explicit View(std::shared_ptr<const ViewNode> node) : node_(std::move(node)) {}
  // A colour is a view that fills what it is offered.
  View(const Color& color);  // NOLINT(google-explicit-constructor)
  // A custom view: any value with a `body()` that returns a view.
  // NOLINTBEGIN(google-explicit-constructor): a custom view converts wherever a view is expected
  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, View> &&
           requires(const T& value) {
             { value.body() } -> std::convertible_to<View>;
           }) View(const T& custom)
      : View(View(custom.body())) {}
  // NOLINTEND(google-explicit-constructor)

  const ViewNode& node() const { return *node_; }
  const std::shared_ptr<const ViewNode>& nodePointer() const { return node_; }

 private:
  std::shared_ptr<const ViewNode> node_;
};
using AnyView = View;

// Stacks: children first to last (top to bottom, leading to trailing); spacing none = the default (8).
View VStack(std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View HStack(VerticalAlignment alignment, std::vector<View> children);
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
// Layered stack: children back to front, each offered the stack's own proposal.
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
// Takes the space a stack leaves along its axis (at least `minLength`, default 8), served last.
View Spacer(std::optional<double> minLength = std::nullopt);
View EmptyView();

// Children made from a list of values, each carrying an identity (used to match nodes between evaluations).
View ForEachViews(std::vector<std::pair<std::string, View>> children);

std::string identityString(const std::string& value);
std::string identityString(const char* value);
template <class T>
requires std::is_arithmetic_v<T> std::string identityString(T value) { return std::to_string(value); }

// `ForEach(items, id: key, content:)`.
template <class Range, class IdFn, class Content>
View ForEach(const Range& items, IdFn id, Content content) {
  std::vector<std::pair<std::string, View>> children;
  for (const auto& item : items) children.emplace_back(identityString(id(item)), View(content(item)));
  return ForEachViews(std::move(children));
}

// What a geometry reader tells its content.
struct GeometryProxy {
  Size size;
};
// Takes the whole proposal and builds its content for that size; content sits at the top leading corner.
View GeometryReader(std::function<View(const GeometryProxy&)> content);
// Builds its content from the environment in force where it is laid out (e.g. the widget family).
View EnvironmentReader(std::function<View(const EnvironmentValues&)> content);

// Free builders behind the modifiers; each lives in the file named after it.
namespace modifiers {
View frame(View child, const FixedFrame& frame);
View frame(View child, const FlexibleFrame& frame);
View padding(View child, EdgeInsets insets);
View overlay(View child, View overlay, Alignment alignment);
View background(View child, View background, Alignment alignment);
View containerBackground(View child, View background, Alignment alignment);
View offset(View child, double x, double y);
View opacity(View child, double opacity);
View clipShape(View child, const ShapeGeometry& shape);
View rotationEffect(View child, Angle angle);
View ignoresSafeArea(View child, Edges edges);
View environment(View child, std::function<void(EnvironmentValues&)> transform);
View aspectRatio(View child, std::optional<double> ratio, ContentMode mode);
View animation(View child, const Animation& animation, double value);
View id(View child, std::string identity);
View layoutPriority(View child, double priority);
View widgetURL(View child, std::string url);
View fixedSize(View child, bool horizontal, bool vertical);
View widgetAccentable(View child, bool accentable);
View widgetAccentedRenderingMode(View child, WidgetAccentedRenderingMode mode);
}  // namespace modifiers

// Shapes are declared in shape.h; clipShape needs only their outline.
const ShapeGeometry& shapeGeometryOf(const Shape& shape);

template <class Derived>
View ViewModifiers<Derived>::self() const {
  return View(static_cast<const Derived&>(*this));
}
template <class Derived>
View ViewModifiers<Derived>::frame(std::optional<double> width, std::optional<double> height,
                                   Alignment alignment) const {
  return modifiers::frame(self(), FixedFrame{width, height, alignment});
}
template <class Derived>
View ViewModifiers<Derived>::frame(const FixedFrame& frame) const {
  return modifiers::frame(self(), frame);
}
template <class Derived>
View ViewModifiers<Derived>::frame(const FlexibleFrame& frame) const {
  return modifiers::frame(self(), frame);
}
template <class Derived>
View ViewModifiers<Derived>::padding(double length) const {
  return modifiers::padding(self(), EdgeInsets::on(Edges::all(), length));
}
template <class Derived>
View ViewModifiers<Derived>::padding(Edges edges, double length) const {
  return modifiers::padding(self(), EdgeInsets::on(edges, length));
}
template <class Derived>
View ViewModifiers<Derived>::padding(EdgeInsets insets) const {
  return modifiers::padding(self(), insets);
}
template <class Derived>
View ViewModifiers<Derived>::overlay(const View& overlay, Alignment alignment) const {
  return modifiers::overlay(self(), overlay, alignment);
}
template <class Derived>
View ViewModifiers<Derived>::background(const View& background, Alignment alignment) const {
  return modifiers::background(self(), background, alignment);
}
template <class Derived>
View ViewModifiers<Derived>::containerBackground(const View& background, Alignment alignment) const {
  return modifiers::containerBackground(self(), background, alignment);
}
template <class Derived>
View ViewModifiers<Derived>::offset(double x, double y) const {
  return modifiers::offset(self(), x, y);
}
template <class Derived>
View ViewModifiers<Derived>::opacity(double value) const {
  return modifiers::opacity(self(), value);
}
template <class Derived>
View ViewModifiers<Derived>::clipShape(const Shape& shape) const {
  return modifiers::clipShape(self(), shapeGeometryOf(shape));
}
template <class Derived>
View ViewModifiers<Derived>::rotationEffect(Angle angle) const {
  return modifiers::rotationEffect(self(), angle);
}
template <class Derived>
View ViewModifiers<Derived>::ignoresSafeArea(Edges edges) const {
  return modifiers::ignoresSafeArea(self(), edges);
}
template <class Derived>
View ViewModifiers<Derived>::font(const Font& value) const {
  return modifiers::environment(self(), [value](EnvironmentValues& env) { env.font = value; });
}
template <class Derived>
View ViewModifiers<Derived>::foregroundColor(const Color& value) const {
  return modifiers::environment(self(), [value](EnvironmentValues& env) { env.foregroundColor = value; });
}
template <class Derived>
View ViewModifiers<Derived>::lineLimit(std::optional<int> lines) const {
  return modifiers::environment(self(), [lines](EnvironmentValues& env) { env.lineLimit = lines; });
}
template <class Derived>
View ViewModifiers<Derived>::minimumScaleFactor(double factor) const {
  return modifiers::environment(self(),
                                [factor](EnvironmentValues& env) { env.minimumScaleFactor = factor; });
}
template <class Derived>
View ViewModifiers<Derived>::transformEnvironment(std::function<void(EnvironmentValues&)> transform) const {
  return modifiers::environment(self(), std::move(transform));
}
template <class Derived>
View ViewModifiers<Derived>::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
  return modifiers::aspectRatio(self(), ratio, mode);
}
template <class Derived>
View ViewModifiers<Derived>::aspectRatio(ContentMode mode) const {
  return modifiers::aspectRatio(self(), std::nullopt, mode);
}
template <class Derived>
View ViewModifiers<Derived>::animation(const Animation& value, double watched) const {
  return modifiers::animation(self(), value, watched);
}
template <class Derived>
View ViewModifiers<Derived>::id(std::string identity) const {
  return modifiers::id(self(), std::move(identity));
}
template <class Derived>
View ViewModifiers<Derived>::layoutPriority(double priority) const {
  return modifiers::layoutPriority(self(), priority);
}
template <class Derived>
View ViewModifiers<Derived>::widgetURL(std::string url) const {
  return modifiers::widgetURL(self(), std::move(url));
}
template <class Derived>
View ViewModifiers<Derived>::fixedSize(bool horizontal, bool vertical) const {
  return modifiers::fixedSize(self(), horizontal, vertical);
}
template <class Derived>
View ViewModifiers<Derived>::widgetAccentable(bool accentable) const {
  return modifiers::widgetAccentable(self(), accentable);
}
template <class Derived>
View ViewModifiers<Derived>::widgetAccentedRenderingMode(WidgetAccentedRenderingMode mode) const {
  return modifiers::widgetAccentedRenderingMode(self(), mode);
}

}  // namespace platform::ui
