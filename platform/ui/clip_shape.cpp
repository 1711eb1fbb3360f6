#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Layout is unchanged; drawing is masked to the shape's outline in the view's bounds.
class ClipShapeNode final : public ModifierNode {
 public:
  ClipShapeNode(std::shared_ptr<const ViewNode> child, ShapeGeometry shape)
      : ModifierNode(std::move(child)), shape_(shape) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode node =
        containerNode(LayoutNodeKind::clipShape, bounds, {child().place(bounds, proposal, context)});
    node.clip = shape_;
    return node;
  }

 private:
  ShapeGeometry shape_;
};

}  // namespace

namespace modifiers {
View clipShape(View child, const ShapeGeometry& shape) {
  return View(std::make_shared<ClipShapeNode>(child.nodePointer(), shape));
}
}  // namespace modifiers

}  // namespace platform::ui
