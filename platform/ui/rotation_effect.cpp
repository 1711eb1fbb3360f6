#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Layout is unchanged; the drawing turns about the view's centre (positive angles clockwise on screen).
class RotationNode final : public ModifierNode {
 public:
  RotationNode(std::shared_ptr<const ViewNode> child, Angle angle)
      : ModifierNode(std::move(child)), angle_(angle) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode node =
        containerNode(LayoutNodeKind::rotationEffect, bounds, {child().place(bounds, proposal, context)});
    node.rotation = angle_.radians;
    return node;
  }

 private:
  Angle angle_;
};

}  // namespace

namespace modifiers {
View rotationEffect(View child, Angle angle) {
  return View(std::make_shared<RotationNode>(child.nodePointer(), angle));
}
}  // namespace modifiers

}  // namespace platform::ui
