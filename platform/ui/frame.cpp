#include <algorithm>

#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// `frame(width:height:alignment:)`: a set axis proposes and reports exactly its length; an unset axis passes
// the proposal through and reports the child's length. The child is aligned inside and may overflow.
class FixedFrameNode final : public ModifierNode {
 public:
  FixedFrameNode(std::shared_ptr<const ViewNode> child, FixedFrame frame)
      : ModifierNode(std::move(child)), frame_(frame) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    ProposedSize inner = childProposal(proposal);
    if (frame_.width && frame_.height) return {*frame_.width, *frame_.height};
    Size childSize = child().sizeThatFits(inner, context);
    return {frame_.width.value_or(childSize.width), frame_.height.value_or(childSize.height)};
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    ProposedSize inner = childProposal(proposal);
    Size childSize = child().sizeThatFits(inner, context);
    LayoutNode placed = child().place(alignedRect(bounds, childSize, frame_.alignment), inner, context);
    return containerNode(LayoutNodeKind::frame, bounds, {std::move(placed)});
  }

 private:
  ProposedSize childProposal(const ProposedSize& proposal) const {
    return {frame_.width ? ProposedLength(*frame_.width) : proposal.width,
            frame_.height ? ProposedLength(*frame_.height) : proposal.height};
  }

  FixedFrame frame_;
};

// One axis of a flexible frame.
struct FlexibleAxis {
  std::optional<double> minimum;
  std::optional<double> ideal;
  std::optional<double> maximum;

  bool constrains() const { return minimum || ideal || maximum; }

  // Contradictory constraints made consistent as the platform does before layout (it logs "Contradictory
  // frame constraints specified"): the ideal raised to the minimum, the maximum raised to the ideal (or to
  // the minimum when there is no ideal).
  FlexibleAxis normalized() const {
    FlexibleAxis result = *this;
    if (result.minimum && result.ideal) result.ideal = std::max(*result.ideal, *result.minimum);
    const std::optional<double> floor = result.ideal ? result.ideal : result.minimum;
    if (result.maximum && floor) result.maximum = std::max(*result.maximum, *floor);
    return result;
  }

  // The proposal clamped into [min, max]; an unspecified proposal becomes the ideal when one is given.
  ProposedLength childProposal(ProposedLength proposal) const {
    if (proposal.isUnspecified()) return ideal ? ProposedLength(*ideal) : proposal;
    double value = proposal.valueOr(0);
    if (minimum) value = std::max(value, *minimum);
    if (maximum) value = std::min(value, *maximum);
    return value;
  }

  // The frame's length for child length `c` under proposal `p`: the one formula that reproduces the vendor's
  // rules and the measured cases (min: c = max(min, min(c, p)); then max: c = min(max, max(c, p))).
  double size(double c, ProposedLength proposal) const {
    std::optional<double> p = proposal.value();
    if (!p && ideal) p = *ideal;
    if (!p) {
      if (minimum) c = std::max(c, *minimum);
      if (maximum) c = std::min(c, *maximum);
      return c;
    }
    if (minimum) c = std::max(*minimum, std::min(c, *p));
    if (maximum) c = std::min(*maximum, std::max(c, *p));
    return c;
  }
};

class FlexibleFrameNode final : public ModifierNode {
 public:
  FlexibleFrameNode(std::shared_ptr<const ViewNode> child, const FlexibleFrame& frame)
      : ModifierNode(std::move(child)),
        width_(FlexibleAxis{frame.minWidth, frame.idealWidth, frame.maxWidth}.normalized()),
        height_(FlexibleAxis{frame.minHeight, frame.idealHeight, frame.maxHeight}.normalized()),
        alignment_(frame.alignment) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    Size childSize = child().sizeThatFits(childProposal(proposal), context);
    return {width_.size(childSize.width, proposal.width), height_.size(childSize.height, proposal.height)};
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    ProposedSize inner = childProposal(proposal);
    Size childSize = child().sizeThatFits(inner, context);
    LayoutNode placed = child().place(alignedRect(bounds, childSize, alignment_), inner, context);
    return containerNode(LayoutNodeKind::frame, bounds, {std::move(placed)});
  }

 private:
  ProposedSize childProposal(const ProposedSize& proposal) const {
    return {width_.childProposal(proposal.width), height_.childProposal(proposal.height)};
  }

  FlexibleAxis width_;
  FlexibleAxis height_;
  Alignment alignment_;
};

}  // namespace

namespace modifiers {
View frame(View child, const FixedFrame& frame) {
  return View(std::make_shared<FixedFrameNode>(child.nodePointer(), frame));
}
View frame(View child, const FlexibleFrame& frame) {
  return View(std::make_shared<FlexibleFrameNode>(child.nodePointer(), frame));
}
}  // namespace modifiers

}  // namespace platform::ui
