#pragma once

#include "platform/ui/geometry.h"
#include "platform/ui/shape_geometry.h"

using cairo_t = struct _cairo;

namespace platform::drawing {

// Appends the outline of `shape` in `rect` to the current path of `cr`, trimmed to [from, to] of its length
// along its own direction. Rectangles start at the top edge and run clockwise on screen; circles and
// ellipses start at three o'clock and run clockwise; continuous corners use the common cubic approximation
// of the platform's curve; capsules are stadiums of half-circles.
void appendShapePath(cairo_t* cr, const ui::ShapeGeometry& shape, const ui::Rect& rect, double from = 0,
                     double to = 1);

}  // namespace platform::drawing
