#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Layout is unchanged; the child is placed (and so drawn and dumped) shifted by the offset.
class OffsetNode final : public ModifierNode {
 public:
  OffsetNode(std::shared_ptr<const ViewNode> child, double x, double y)
      : ModifierNode(std::move(child)), x_(x), y_(y) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return containerNode(LayoutNodeKind::offset, bounds,
                         {child().place(bounds.offsetBy(x_, y_), proposal, context)});
  }

 private:
  double x_;
  double y_;
};

}  // namespace

namespace modifiers {
View offset(View child, double x, double y) {
  return View(std::make_shared<OffsetNode>(child.nodePointer(), x, y));
}
}  // namespace modifiers

}  // namespace platform::ui
