#pragma once

#include "platform/ui/layout_node.h"

namespace platform::ui {

// The rounding pass after layout: every frame's edges moved to the nearest edge of the device's pixel grid
// (`scale` pixels per point), each edge rounded on its own from its absolute position, so a frame's size is
// the distance between its rounded edges and neighbours that touched still touch. A point exactly between
// two pixel edges goes to the later one (down and to the right). Text frames keep their laid-out position,
// so glyphs stay where the text's own metrics put them. A scale that is not positive leaves the tree alone.
void roundToPixelGrid(LayoutNode& root, double scale);

// One coordinate in points on the grid of `scale` pixels per point, as the pass rounds it.
double roundedToPixelGrid(double points, double scale);

}  // namespace platform::ui
