#include <algorithm>

#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Multiplies the placed child's own opacity; the renderer composites a node below 1 as one group.
class OpacityNode final : public ModifierNode {
 public:
  OpacityNode(std::shared_ptr<const ViewNode> child, double opacity)
      : ModifierNode(std::move(child)), opacity_(std::clamp(opacity, 0.0, 1.0)) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode placed = child().place(bounds, proposal, context);
    placed.opacity *= opacity_;
    return placed;
  }

 private:
  double opacity_;
};

}  // namespace

namespace modifiers {
View opacity(View child, double value) {
  return View(std::make_shared<OpacityNode>(child.nodePointer(), value));
}
}  // namespace modifiers

}  // namespace platform::ui
