#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Overlay, background and container background: the primary view alone decides the size; the secondary
// view is proposed the primary's chosen size (the container's, for a container background) and aligned
// over or under it. It never changes the layout and may draw outside.
class SecondaryNode final : public ModifierNode {
 public:
  enum class Placement { overlay, background, container };

  SecondaryNode(std::shared_ptr<const ViewNode> primary, View secondary, Alignment alignment,
                Placement placement)
      : ModifierNode(std::move(primary)),
        secondary_(std::move(secondary)),
        alignment_(alignment),
        placement_(placement) {}

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode primary = child().place(bounds, proposal, context);
    // The system removes a removable container background (StandBy, a tinted home screen) and draws its
    // own behind the widget; the node stays, so the dump shows where the background was asked for.
    if (placement_ == Placement::container && !context.environment.showsWidgetContainerBackground)
      return containerNode(LayoutNodeKind::containerBackground, bounds, {std::move(primary)});
    Rect area = placement_ == Placement::container ? context.container : bounds;
    ProposedSize secondaryProposal = ProposedSize::exactly(area.size);
    LayoutContext secondaryContext = context;
    secondaryContext.stackAxis.reset();
    Size secondarySize = secondary_.node().sizeThatFits(secondaryProposal, secondaryContext);
    LayoutNode secondary = secondary_.node().place(alignedRect(area, secondarySize, alignment_),
                                                   secondaryProposal, secondaryContext);
    const LayoutNodeKind kind = placement_ == Placement::overlay      ? LayoutNodeKind::overlay
                                : placement_ == Placement::background ? LayoutNodeKind::background
                                                                      : LayoutNodeKind::containerBackground;
    if (placement_ == Placement::overlay)
      return containerNode(kind, bounds, {std::move(primary), std::move(secondary)});
    return containerNode(kind, bounds, {std::move(secondary), std::move(primary)});
  }

 private:
  View secondary_;
  Alignment alignment_;
  Placement placement_;
};

View make(View child, View secondary, Alignment alignment, SecondaryNode::Placement placement) {
  return View(
      std::make_shared<SecondaryNode>(child.nodePointer(), std::move(secondary), alignment, placement));
}

}  // namespace

namespace modifiers {
View overlay(View child, View overlay, Alignment alignment) {
  return make(std::move(child), std::move(overlay), alignment, SecondaryNode::Placement::overlay);
}
View background(View child, View background, Alignment alignment) {
  return make(std::move(child), std::move(background), alignment, SecondaryNode::Placement::background);
}
View containerBackground(View child, View background, Alignment alignment) {
  return make(std::move(child), std::move(background), alignment, SecondaryNode::Placement::container);
}
}  // namespace modifiers

}  // namespace platform::ui
