#pragma once

#include "platform/ui/layout_node.h"

namespace platform::ui {

// The picture `elapsed` seconds after the evaluation laid out as `current` replaced the one laid out as
// `previous`. Inside each `animation(_:value:)` whose watched value changed, the numbers of matching nodes
// (frames, opacity, rotation, trim ends, stroke widths, colours) move from the previous to the current along
// the animation's curve; everything else is drawn as `current`. Nodes match by identity (`ForEach`, `id`)
// where they have one, else by position under a matching parent of the same kind.
LayoutResult transitionFrame(const LayoutResult& previous, const LayoutResult& current, double elapsed);

}  // namespace platform::ui
