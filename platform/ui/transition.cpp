/*
 * Builds an in-between picture by copying the current layout and walking it beside the previous
 * one, pulling numbers back towards their old values. Progress starts at an animation node whose
 * watched value changed and passes down to matched descendants. A node without a partner or
 * without progress keeps its current values.
 */
#include "platform/ui/transition.h"

#include <optional>

namespace platform::ui {
namespace {

// `t` is not clamped, so a curve that overshoots carries through: from 10 to 20 at 1.2 gives 22.
double mix(double from, double to, double t) { return from + (to - from) * t; }

Color mix(const Color& from, const Color& to, double t) {
  return {mix(from.red, to.red, t), mix(from.green, to.green, t), mix(from.blue, to.blue, t),
          mix(from.opacity, to.opacity, t)};
}

// Blends only when both paints are plain colours; any other pairing keeps the current paint.
void mixStyle(AnyShapeStyle& style, const AnyShapeStyle& from, double t) {
  auto* to = std::get_if<Color>(&style.paint);
  const auto* start = std::get_if<Color>(&from.paint);
  if (to && start) *to = mix(*start, *to, t);
}

// Moves this node's own numbers from `from` towards their current values.
void interpolateNode(LayoutNode& node, const LayoutNode& from, double t) {
  node.frame = {
      {mix(from.frame.x(), node.frame.x(), t), mix(from.frame.y(), node.frame.y(), t)},
      {mix(from.frame.width(), node.frame.width(), t), mix(from.frame.height(), node.frame.height(), t)}};
  node.opacity = mix(from.opacity, node.opacity, t);
  node.rotation = mix(from.rotation, node.rotation, t);
  auto* shape = std::get_if<ShapeContent>(&node.content);
  const auto* start = std::get_if<ShapeContent>(&from.content);
  if (shape && start) {
    shape->trimFrom = mix(start->trimFrom, shape->trimFrom, t);
    shape->trimTo = mix(start->trimTo, shape->trimTo, t);
    // A fill or stroke present on one side only has nothing to blend with and shows its current
    // state at once.
    if (shape->fill && start->fill) mixStyle(*shape->fill, *start->fill, t);
    if (shape->stroke && start->stroke) {
      mixStyle(shape->stroke->style, start->stroke->style, t);
      shape->stroke->stroke.lineWidth =
          mix(start->stroke->stroke.lineWidth, shape->stroke->stroke.lineWidth, t);
    }
  }
  auto* text = std::get_if<TextContent>(&node.content);
  const auto* startText = std::get_if<TextContent>(&from.content);
  if (text && startText) text->color = mix(startText->color, text->color, t);
}

// An identity that is absent, or found on a node of another kind, gives no partner: position is
// tried only for children without one. With duplicate identities the first candidate decides.
const LayoutNode* match(const LayoutNode& child, std::size_t index, const LayoutNode& previousParent) {
  if (!child.id.empty()) {
    for (const auto& candidate : previousParent.children) {
      if (candidate.id == child.id) return candidate.kind == child.kind ? &candidate : nullptr;
    }
    return nullptr;
  }
  if (index < previousParent.children.size() && previousParent.children[index].kind == child.kind) {
    return &previousParent.children[index];
  }
  return nullptr;
}

void walk(LayoutNode& node, const LayoutNode* previous, std::optional<double> progress, double elapsed) {
  // The nearest animation node overrides what it inherits. If it had no animation before, the
  // inherited progress carries on.
  if (node.animation && previous && previous->animation &&
      previous->animation->value != node.animation->value) {
    progress = node.animation->animation.progress(elapsed);
  } else if (node.animation && previous && previous->animation) {
    progress.reset();  // an unchanged watched value redraws without animation
  }
  if (previous && progress) interpolateNode(node, *previous, *progress);
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const LayoutNode* previousChild = previous ? match(node.children[i], i, *previous) : nullptr;
    // Losing the partner also loses it for everything beneath, so a new subtree appears in its
    // final state.
    walk(node.children[i], previousChild, previousChild ? progress : std::nullopt, elapsed);
  }
}

}  // namespace

LayoutResult transitionFrame(const LayoutResult& previous, const LayoutResult& current, double elapsed) {
  LayoutResult frame = current;
  // Roots of different kinds leave no partner anywhere, and the frame equals `current`.
  const LayoutNode* start = previous.root.kind == current.root.kind ? &previous.root : nullptr;
  walk(frame.root, start, std::nullopt, elapsed);
  return frame;
}

}  // namespace platform::ui
