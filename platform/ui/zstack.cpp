#include <algorithm>
#include <limits>

#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// The stack's size is the union of its children of the highest layout priority, each proposed the stack's
// own proposal; the children of lower priority are then proposed that size, so they follow the stack (a
// background colour takes the size of the text above it) instead of widening it. Each child is aligned in
// the stack, the first drawn at the back.
class ZStackNode final : public ViewNode {
 public:
  ZStackNode(Alignment alignment, std::vector<View> children)
      : alignment_(alignment), children_(std::move(children)) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    const double top = highestPriority();
    Size size;
    for (const auto& child : children_) {
      if (child.node().layoutPriority() != top) continue;
      Size childSize = child.node().sizeThatFits(proposal, childContext(context));
      size.width = std::max(size.width, childSize.width);
      size.height = std::max(size.height, childSize.height);
    }
    return size;
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    const double top = highestPriority();
    const ProposedSize followers = ProposedSize::exactly(bounds.size);
    std::vector<LayoutNode> placed;
    for (const auto& child : children_) {
      const ProposedSize& asked = child.node().layoutPriority() == top ? proposal : followers;
      Size childSize = child.node().sizeThatFits(asked, childContext(context));
      placed.push_back(
          child.node().place(alignedRect(bounds, childSize, alignment_), asked, childContext(context)));
    }
    return containerNode(LayoutNodeKind::zstack, bounds, std::move(placed));
  }

 private:
  double highestPriority() const {
    double top = -std::numeric_limits<double>::infinity();
    for (const auto& child : children_) top = std::max(top, child.node().layoutPriority());
    return top;
  }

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
