#include <algorithm>
#include <limits>

#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Takes what the enclosing stack offers along its axis (at least its minimum length) and nothing across it.
// Served after every other child: the open-source re-implementation gives it the lowest layout priority.
class SpacerNode final : public ViewNode {
 public:
  explicit SpacerNode(double minLength) : minLength_(minLength) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    if (!context.stackAxis) {
      return {std::max(proposal.width.valueOr(minLength_), minLength_),
              std::max(proposal.height.valueOr(minLength_), minLength_)};
    }
    double length = std::max(proposal.along(*context.stackAxis).valueOr(minLength_), minLength_);
    return sizeAlong(*context.stackAxis, length, 0);
  }
  LayoutNode place(const Rect& bounds, const ProposedSize&, const LayoutContext&) const override {
    return containerNode(LayoutNodeKind::spacer, bounds, {});
  }
  double layoutPriority() const override { return -std::numeric_limits<double>::infinity(); }
  // No preference of its own, so a stack with default spacing leaves no gap beside it: the spacer alone
  // stands between its neighbours.
  SpacingPreference spacing(Axis, const LayoutContext&) const override { return std::nullopt; }

 private:
  double minLength_;
};

}  // namespace

View Spacer(std::optional<double> minLength) {
  return View(std::make_shared<SpacerNode>(minLength.value_or(8)));
}

}  // namespace platform::ui
