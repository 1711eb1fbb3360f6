/*
 * Lets a child spread under the safe area while its parent still reckons with the space inside it.
 * Measuring and placing both take the insets of the chosen edges from the environment, enlarge the
 * proposal by them and hand the child a context without insets. Measuring then shrinks the answer
 * back, while placing widens the bounds instead.
 */
#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Grows the proposal into the safe-area insets on the chosen edges and places the child over them.
// Widgets and Live Activities have no safe area (insets zero), so there it changes nothing.
class IgnoresSafeAreaNode final : public ModifierNode {
 public:
  IgnoresSafeAreaNode(std::shared_ptr<const ViewNode> child, Edges edges)
      : ModifierNode(std::move(child)), edges_(edges) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    EdgeInsets insets = insetsIn(context);
    Size size = child().sizeThatFits(grown(proposal, insets), inner(context));
    // With insets of 10 on each side, a width of 100 is offered to the child as 120; an answer of
    // 120 is reported as 100, and one of 15 as 0, not -5.
    return {std::max(0.0, size.width - insets.horizontal()), std::max(0.0, size.height - insets.vertical())};
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    EdgeInsets insets = insetsIn(context);
    Rect outer{{bounds.x() - insets.leading, bounds.y() - insets.top},
               {bounds.width() + insets.horizontal(), bounds.height() + insets.vertical()}};
    return child().place(outer, grown(proposal, insets), inner(context));
  }

 private:
  EdgeInsets insetsIn(const LayoutContext& context) const {
    const EdgeInsets& safe = context.environment.safeAreaInsets;
    return {edges_.top ? safe.top : 0, edges_.leading ? safe.leading : 0, edges_.bottom ? safe.bottom : 0,
            edges_.trailing ? safe.trailing : 0};
  }
  static ProposedSize grown(const ProposedSize& proposal, const EdgeInsets& insets) {
    return {proposal.width.inset(-insets.horizontal()), proposal.height.inset(-insets.vertical())};
  }
  LayoutContext inner(const LayoutContext& context) const {
    // The changed scope keeps sizes cached under the old insets from being reused for the child,
    // and the zero insets stop a nested node of this kind from growing a second time.
    LayoutContext result = context.changedBy(*this);
    result.environment.safeAreaInsets = {};
    return result;
  }

  Edges edges_;
};

}  // namespace

namespace modifiers {
View ignoresSafeArea(View child, Edges edges) {
  return View(std::make_shared<IgnoresSafeAreaNode>(child.nodePointer(), edges));
}
}  // namespace modifiers

}  // namespace platform::ui
