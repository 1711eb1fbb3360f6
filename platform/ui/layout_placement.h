#pragma once

// Pictures laid out on their own, placed into a larger laid-out scene: a presentation keeps the exact tree it
// is drawn from alone, so its picture in the scene holds the same pixels as its bare picture.

#include <optional>
#include <string_view>

#include "platform/ui/layout_node.h"
#include "platform/ui/shape_geometry.h"

namespace platform::ui {

// `node` and every node beneath it moved by `by` (frames are absolute, so a subtree moves as a whole).
LayoutNode movedBy(LayoutNode node, Point by);

// Puts `picture` into `scene` at the frame of the first node whose id is `placeId`, its top leading corner
// there, clipped to `clip` of that frame when given; false when no node has that id.
bool placeInto(LayoutResult& scene, std::string_view placeId, const LayoutResult& picture,
               const std::optional<ShapeGeometry>& clip = std::nullopt);

}  // namespace platform::ui
