#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Marks the placed subtree with the curve and the watched value; `transitionFrame` reads the marks.
class AnimationNode final : public ModifierNode {
 public:
  AnimationNode(std::shared_ptr<const ViewNode> child, Animation animation, double value)
      : ModifierNode(std::move(child)), mark_{animation, value} {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode node =
        containerNode(LayoutNodeKind::animation, bounds, {child().place(bounds, proposal, context)});
    node.animation = mark_;
    return node;
  }

 private:
  AnimationMark mark_;
};

}  // namespace

namespace modifiers {
View animation(View child, const Animation& animation, double value) {
  return View(std::make_shared<AnimationNode>(child.nodePointer(), animation, value));
}
}  // namespace modifiers

}  // namespace platform::ui
