/*
 * Flips a tree in place, with the same container width at each level because frames are absolute.
 */
#include "platform/ui/layout_mirroring.h"

namespace platform::ui {

void mirrorForRightToLeft(LayoutNode& node, double width) {
  // In a width of 100, a frame at 10 that is 30 wide moves to 60.
  node.frame.origin.x = width - node.frame.origin.x - node.frame.size.width;
  node.rotation = -node.rotation;
  if (auto* shape = std::get_if<ShapeContent>(&node.content)) shape->mirrored = !shape->mirrored;
  for (auto& child : node.children) mirrorForRightToLeft(child, width);
}

}  // namespace platform::ui
