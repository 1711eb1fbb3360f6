#include "platform/ui/pixel_rounding.h"

#include <cmath>

namespace platform::ui {
namespace {

// Layout sums and halves lengths, so an edge meant to sit on a pixel boundary can come out a few ulps
// short of it (372.4999999 px for 372.5); within this much of a half it counts as the half.
constexpr double kPixelTolerance = 1e-7;

void roundNode(LayoutNode& node, double scale) {
  if (node.kind != LayoutNodeKind::text) {
    const Rect& frame = node.frame;
    const double left = roundedToPixelGrid(frame.x(), scale);
    const double top = roundedToPixelGrid(frame.y(), scale);
    const double right = roundedToPixelGrid(frame.maxX(), scale);
    const double bottom = roundedToPixelGrid(frame.maxY(), scale);
    if (std::isfinite(right - left) && std::isfinite(bottom - top))
      node.frame = {{left, top}, {right - left, bottom - top}};
  }
  for (auto& child : node.children) roundNode(child, scale);
}

}  // namespace

double roundedToPixelGrid(double points, double scale) {
  if (!std::isfinite(points) || !(scale > 0)) return points;
  // Half up (towards +infinity) rather than away from zero, so a whole-pixel shift of the tree, negative
  // coordinates included, shifts every rounded edge by exactly that much.
  return std::floor(points * scale + 0.5 + kPixelTolerance) / scale;
}

void roundToPixelGrid(LayoutNode& root, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return;
  roundNode(root, scale);
}

}  // namespace platform::ui
