/*
 * Layers children on top of one another. The builder first replaces each group among the children
 * with the group's own children, then hands the flat list to an immutable node. Measuring and
 * placing put the same proposal and the same adjusted context to a child, so the size used for
 * alignment is the one that was measured.
 */
#include <algorithm>

#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Every child gets the stack's own proposal; the stack is the union of the aligned children (the largest),
// the first child drawn at the back.
class ZStackNode final : public ViewNode {
 public:
  ZStackNode(Alignment alignment, std::vector<View> children)
      : alignment_(alignment), children_(std::move(children)) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    Size size;
    for (const auto& child : children_) {
      Size childSize = child.node().sizeThatFits(proposal, childContext(context));
      // Width and height grow independently: children of 40x10 and 20x30 give 40x30. No children
      // give the default `Size`.
      size.width = std::max(size.width, childSize.width);
      size.height = std::max(size.height, childSize.height);
    }
    return size;
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    std::vector<LayoutNode> placed;
    for (const auto& child : children_) {
      Size childSize = child.node().sizeThatFits(proposal, childContext(context));
      placed.push_back(
          child.node().place(alignedRect(bounds, childSize, alignment_), proposal, childContext(context)));
    }
    return containerNode(LayoutNodeKind::zstack, bounds, std::move(placed));
  }

 private:
  // Clears the axis of an enclosing stack, so a spacer in here does not read it as its own. The
  // axis is part of the cache key, so both passes must use this.
  static LayoutContext childContext(const LayoutContext& context) {
    LayoutContext inner = context;
    inner.stackAxis.reset();
    return inner;
  }

  Alignment alignment_;
  std::vector<View> children_;
};

}  // namespace

View ZStack(std::vector<View> children) { return ZStack(Alignment::center, std::move(children)); }
View ZStack(Alignment alignment, std::vector<View> children) {
  std::vector<View> flat;
  for (auto& child : children) {
    // `group` points into the node that `child` keeps alive, hence the copy; an empty group adds
    // nothing.
    if (const auto* group = child.node().groupChildren()) {
      flat.insert(flat.end(), group->begin(), group->end());
    } else {
      flat.push_back(std::move(child));
    }
  }
  return View(std::make_shared<ZStackNode>(alignment, std::move(flat)));
}

}  // namespace platform::ui
