#pragma once

#include <memory>
#include <vector>

#include "platform/ui/layout.h"
#include "platform/ui/text_measurer.h"

namespace ui_test {

// Fake metrics: every character 0.5 × size wide, lines 1.2 × size apart. Drawn at 2×, where every multiple
// of half a point lies on the pixel grid, so frames worked out by hand in halves come out of the rounding
// pass unchanged (pixel_rounding_test.cpp tests the pass at other scales).
inline platform::ui::EnvironmentValues fakeEnvironment() {
  platform::ui::EnvironmentValues env;
  env.displayScale = 2;
  env.textMeasurer = std::make_shared<platform::ui::FixedAdvanceTextMeasurer>();
  return env;
}

// The nodes of a layout in pre-order, with the given kind.
inline void collect(const platform::ui::LayoutNode& node, platform::ui::LayoutNodeKind kind,
                    std::vector<const platform::ui::LayoutNode*>& out) {
  if (node.kind == kind) out.push_back(&node);
  for (const auto& child : node.children) collect(child, kind, out);
}
inline std::vector<const platform::ui::LayoutNode*> nodesOfKind(const platform::ui::LayoutResult& result,
                                                                platform::ui::LayoutNodeKind kind) {
  std::vector<const platform::ui::LayoutNode*> out;
  collect(result.root, kind, out);
  return out;
}

}  // namespace ui_test
