#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Proposes the proposal minus the insets (unspecified stays unspecified, never below 0) and reports the
// child's size plus the insets.
class PaddingNode final : public ModifierNode {
 public:
  PaddingNode(std::shared_ptr<const ViewNode> child, EdgeInsets insets)
      : ModifierNode(std::move(child)), insets_(insets) {}

  // With 16 leading and 16 trailing, a proposed width of 100 offers the child 68; a child that
  // answers 50 makes this node 82 wide.
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    Size childSize = child().sizeThatFits(inset(proposal), context);
    return {childSize.width + insets_.horizontal(), childSize.height + insets_.vertical()};
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    Rect inner{{bounds.x() + insets_.leading, bounds.y() + insets_.top},
               {bounds.width() - insets_.horizontal(), bounds.height() - insets_.vertical()}};
    return containerNode(LayoutNodeKind::padding, bounds, {child().place(inner, inset(proposal), context)});
  }
  // Padded edges are the padding's own, with the default preference; unpadded ones are the child's.
  SpacingPreference spacing(Axis axis, const LayoutContext& context) const override {
    const double along = axis == Axis::horizontal ? insets_.horizontal() : insets_.vertical();
    return along > 0 ? SpacingPreference(kDefaultSpacing) : child().spacing(axis, context);
  }

 private:
  ProposedSize inset(const ProposedSize& proposal) const {
    return {proposal.width.inset(insets_.horizontal()), proposal.height.inset(insets_.vertical())};
  }

  EdgeInsets insets_;
};

}  // namespace

namespace modifiers {
View padding(View child, EdgeInsets insets) {
  return View(std::make_shared<PaddingNode>(child.nodePointer(), insets));
}
}  // namespace modifiers

}  // namespace platform::ui
