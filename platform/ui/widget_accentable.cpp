#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Marks the placed subtree for the accented rendering mode; layout is the child's. A mark set further in
// (on the child itself) is kept: the innermost modifier decides, as an environment value would.
class AccentedMarkNode final : public ModifierNode {
 public:
  AccentedMarkNode(std::shared_ptr<const ViewNode> child, std::optional<bool> accentable,
                   std::optional<WidgetAccentedRenderingMode> imageMode)
      : ModifierNode(std::move(child)), accentable_(accentable), imageMode_(imageMode) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    LayoutNode node = child().place(bounds, proposal, context);
    if (!node.accentable) node.accentable = accentable_;
    if (!node.accentedRenderingMode) node.accentedRenderingMode = imageMode_;
    return node;
  }

 private:
  std::optional<bool> accentable_;
  std::optional<WidgetAccentedRenderingMode> imageMode_;
};

}  // namespace

namespace modifiers {
View widgetAccentable(View child, bool accentable) {
  return View(std::make_shared<AccentedMarkNode>(child.nodePointer(), accentable, std::nullopt));
}
View widgetAccentedRenderingMode(View child, WidgetAccentedRenderingMode mode) {
  return View(std::make_shared<AccentedMarkNode>(child.nodePointer(), std::nullopt, mode));
}
}  // namespace modifiers

}  // namespace platform::ui
