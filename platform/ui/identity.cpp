#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Names the placed node (identity for matching nodes between evaluations); nothing else changes.
class IdNode final : public ModifierNode {
 public:
  IdNode(std::shared_ptr<const ViewNode> child, std::string identity)
      : ModifierNode(std::move(child)), identity_(std::move(identity)) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode node = child().place(bounds, proposal, context);
    node.id = identity_;
    return node;
  }

 private:
  std::string identity_;
};

// Raises or lowers the child in its stack's sharing order.
class PriorityNode final : public ModifierNode {
 public:
  PriorityNode(std::shared_ptr<const ViewNode> child, double priority)
      : ModifierNode(std::move(child)), priority_(priority) {}
  double layoutPriority() const override { return priority_; }

 private:
  double priority_;
};

// Records the presentation's link on the placed node; layout lifts the first one to the result.
class WidgetUrlNode final : public ModifierNode {
 public:
  WidgetUrlNode(std::shared_ptr<const ViewNode> child, std::string url)
      : ModifierNode(std::move(child)), url_(std::move(url)) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode node = child().place(bounds, proposal, context);
    if (!node.link) node.link = url_;
    return node;
  }

 private:
  std::string url_;
};

// Proposes unspecified on the chosen axes, so the child takes its ideal size there.
class FixedSizeNode final : public ModifierNode {
 public:
  FixedSizeNode(std::shared_ptr<const ViewNode> child, bool horizontal, bool vertical)
      : ModifierNode(std::move(child)), horizontal_(horizontal), vertical_(vertical) {}
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    return child().sizeThatFits(inner(proposal), context);
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return child().place(bounds, inner(proposal), context);
  }

 private:
  ProposedSize inner(const ProposedSize& proposal) const {
    return {horizontal_ ? ProposedLength::unspecified() : proposal.width,
            vertical_ ? ProposedLength::unspecified() : proposal.height};
  }
  bool horizontal_;
  bool vertical_;
};

}  // namespace

namespace modifiers {
View id(View child, std::string identity) {
  return View(std::make_shared<IdNode>(child.nodePointer(), std::move(identity)));
}
View layoutPriority(View child, double priority) {
  return View(std::make_shared<PriorityNode>(child.nodePointer(), priority));
}
View widgetURL(View child, std::string url) {
  return View(std::make_shared<WidgetUrlNode>(child.nodePointer(), std::move(url)));
}
View fixedSize(View child, bool horizontal, bool vertical) {
  return View(std::make_shared<FixedSizeNode>(child.nodePointer(), horizontal, vertical));
}
}  // namespace modifiers

}  // namespace platform::ui
