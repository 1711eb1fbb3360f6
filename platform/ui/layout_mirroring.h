#pragma once

#include "platform/ui/layout_node.h"

namespace platform::ui {

// Turns a laid-out tree into its right-to-left form inside a container `width` points wide, as the platform
// lays out for a right-to-left localization. Flipping every frame in the root (x' = width − x − w) is the
// same as flipping each view's x within its parent, level by level, which is what the platform documents:
// stacks run from the right, leading and trailing alignments, padding edges and frame alignments swap, so
// a progress bar's fill, anchored at the leading edge, grows from the right. Texts keep their own
// direction inside their frames, and images are not flipped (documented). Shapes, colours and gradients
// are drawn mirrored inside their frames, as the platform does for apps built for iOS 17 and later
// (documented; `UnitPoint.leading` is on the right, so a gradient from leading to trailing runs from the
// right). Rotations turn the other way, so a ring that fills clockwise from the top fills counterclockwise
// from the top (inferred: a mirrored shape under a rotation is the mirror image of the rotated shape).
// `offset(x:)` is mirrored with the rest (inferred; undocumented, and our views offset only vertically).
void mirrorForRightToLeft(LayoutNode& root, double width);

}  // namespace platform::ui
