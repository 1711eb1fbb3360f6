#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Changes the environment for the subtree (font, colour, line limit, ...); layout and drawing pass through.
class EnvironmentNode final : public ModifierNode {
 public:
  EnvironmentNode(std::shared_ptr<const ViewNode> child, std::function<void(EnvironmentValues&)> transform)
      : ModifierNode(std::move(child)), transform_(std::move(transform)) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    return child().sizeThatFits(proposal, changed(context));
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return child().place(bounds, proposal, changed(context));
  }
  // A text's preference follows its font, so it is asked in the changed environment.
  SpacingPreference spacing(Axis axis, const LayoutContext& context) const override {
    return child().spacing(axis, changed(context));
  }

 private:
  // Runs again for each measure and place, so transform_ must give the same result each time, or
  // the size and the placement would disagree.
  LayoutContext changed(const LayoutContext& context) const {
    LayoutContext result = context.changedBy(*this);
    transform_(result.environment);
    return result;
  }

  // Must hold a function: calling an empty std::function throws std::bad_function_call.
  std::function<void(EnvironmentValues&)> transform_;
};

}  // namespace

namespace modifiers {
View environment(View child, std::function<void(EnvironmentValues&)> transform) {
  return View(std::make_shared<EnvironmentNode>(child.nodePointer(), std::move(transform)));
}
}  // namespace modifiers

}  // namespace platform::ui
