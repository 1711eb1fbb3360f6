#pragma once

#include "platform/ui/environment.h"
#include "platform/ui/layout_node.h"
#include "platform/ui/proposed_size.h"
#include "platform/ui/view.h"

namespace platform::ui {

// Lays out `view` in a container of `size` points with `environment` (family, scale, locale, fonts, ...):
// the container proposes exactly its size and centres the view's chosen size in itself.
LayoutResult layout(const View& view, Size size, const EnvironmentValues& environment = {});

// The size `view` chooses for `proposal` (what a parent would learn when asking it).
Size sizeThatFits(const View& view, const ProposedSize& proposal, const EnvironmentValues& environment = {});

}  // namespace platform::ui
