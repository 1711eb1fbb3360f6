/*
 * Changes the size a child is offered so that it has a wanted width-to-height ratio, then centres
 * the child at the size it answers. Measuring and placing share `rewrite`, so the same proposal
 * puts the same question to the child in both. A finite side of the proposal determines the other;
 * with two, the content mode picks which one leads.
 */
#include <algorithm>

#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Rewrites the proposal to a rectangle of the ratio (the child's ideal ratio when none is given): the
// largest inside the proposal (fit) or the smallest covering it (fill). Reports the child's answer.
class AspectRatioNode final : public ModifierNode {
 public:
  AspectRatioNode(std::shared_ptr<const ViewNode> child, std::optional<double> ratio, ContentMode mode)
      : ModifierNode(std::move(child)), ratio_(ratio), mode_(mode) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    return child().sizeThatFits(rewrite(proposal, context), context);
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    ProposedSize inner = rewrite(proposal, context);
    Size size = child().sizeThatFits(inner, context);
    return containerNode(LayoutNodeKind::aspectRatio, bounds,
                         {child().place(alignedRect(bounds, size, Alignment::center), inner, context)});
  }

 private:
  ProposedSize rewrite(const ProposedSize& proposal, const LayoutContext& context) const {
    double ratio = 1;
    if (ratio_) {
      ratio = *ratio_;
    } else {
      Size ideal = child().sizeThatFits(ProposedSize::unspecified(), context);
      // An ideal size with an empty side has no usable ratio, so the proposal passes through
      // unchanged and the division below is never by zero.
      if (ideal.width <= 0 || ideal.height <= 0) return proposal;
      ratio = ideal.width / ideal.height;
    }
    // Written as a negation so that NaN is turned away too; `ratio <= 0` would let it through.
    if (!(ratio > 0) || ratio == infinity) return proposal;
    bool hasWidth = proposal.width.isFinite();
    bool hasHeight = proposal.height.isFinite();
    if (hasWidth && hasHeight) {
      double width = proposal.width.valueOr(0);
      double height = proposal.height.valueOr(0);
      bool widthLimits = width / height < ratio;  // the proposal is narrower than the ratio
      // For 200 x 100 and ratio 1 the height limits: fit takes the height and gives 100 x 100,
      // fill takes the width and gives 200 x 200.
      if ((mode_ == ContentMode::fit) == widthLimits) return {width, width / ratio};
      return {height * ratio, height};
    }
    if (hasWidth) return {proposal.width.valueOr(0), proposal.width.valueOr(0) / ratio};
    if (hasHeight) return {proposal.height.valueOr(0) * ratio, proposal.height.valueOr(0)};
    // With no finite side there is nothing to derive from. The child's own ratio is already met by
    // its ideal size, so that is asked for; a given ratio leaves the proposal as it came.
    if (!ratio_) return ProposedSize::unspecified();
    return proposal;
  }

  std::optional<double> ratio_;
  ContentMode mode_;
};

}  // namespace

namespace modifiers {
View aspectRatio(View child, std::optional<double> ratio, ContentMode mode) {
  return View(std::make_shared<AspectRatioNode>(child.nodePointer(), ratio, mode));
}
}  // namespace modifiers

}  // namespace platform::ui
