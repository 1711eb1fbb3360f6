/*
 * Grafts one finished layout into another: finds the place by its id, shifts a copy of the
 * picture's tree to that origin and adds it as a clipped group.
 */
#include "platform/ui/layout_placement.h"

namespace platform::ui {
namespace {

// Depth first, a node before its children; null when no id matches.
LayoutNode* nodeWithId(LayoutNode& node, std::string_view id) {
  if (node.id == id) return &node;
  for (auto& child : node.children) {
    if (LayoutNode* found = nodeWithId(child, id)) return found;
  }
  return nullptr;
}

}  // namespace

LayoutNode movedBy(LayoutNode node, Point by) {
  node.frame.origin.x += by.x;
  node.frame.origin.y += by.y;
  for (auto& child : node.children) child = movedBy(std::move(child), by);
  return node;
}

bool placeInto(LayoutResult& scene, std::string_view placeId, const LayoutResult& picture,
               const std::optional<ShapeGeometry>& clip) {
  LayoutNode* place = nodeWithId(scene.root, placeId);
  if (!place) return false;
  // A group of its own, so the clip covers the picture and nothing the place already held.
  LayoutNode group;
  group.kind = LayoutNodeKind::clipShape;
  // The group takes the picture's size, not the place's, so a larger picture reaches past the
  // place.
  group.frame = Rect{place->frame.origin, picture.size};
  group.clip = clip;
  group.children.push_back(movedBy(picture.root, place->frame.origin));
  // Added last, so it is drawn in front of the children already there.
  place->children.push_back(std::move(group));
  return true;
}

}  // namespace platform::ui
