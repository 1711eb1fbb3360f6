#include <algorithm>

#include "platform/ui/measure_cache.h"
#include "platform/ui/stack_distribution.h"
#include "platform/ui/view.h"
#include "platform/ui/view_node.h"
#include "platform/ui/view_spacing.h"

namespace platform::ui {
namespace {

// Children of a container with groups (`ForEach`) flattened into it.
std::vector<View> flatten(std::vector<View> children) {
  std::vector<View> flat;
  for (auto& child : children) {
    if (const auto* group = child.node().groupChildren()) {
      for (const auto& inner : flatten(*group)) flat.push_back(inner);
    } else {
      flat.push_back(std::move(child));
    }
  }
  return flat;
}

// HStack and VStack: one algorithm with the axes swapped.
class StackNode final : public ViewNode {
 public:
  // Only the alignment across `axis` is read: vertical for an HStack, horizontal for a VStack.
  StackNode(Axis axis, Alignment crossAlignment, std::optional<double> spacing, std::vector<View> children)
      : axis_(axis),
        crossAlignment_(crossAlignment),
        spacing_(spacing),
        children_(flatten(std::move(children))) {}

  // Keeps the solution, so that placing at a proposal already measured does not share the space again.
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    Solution solution = solve(proposal, context);
    Size size = solution.size;
    keepDetail(*this, proposal, context, std::move(solution));
    return size;
  }

  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    const Solution* kept = keptDetail<Solution>(*this, proposal, context);
    Solution solution = kept ? *kept : solve(proposal, context);
    LayoutContext childContext = forChildren(context);
    std::vector<LayoutNode> placed;
    double position = 0;
    double crossLength = across(bounds.size, axis_);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const Size& size = solution.sizes[i];
      double crossOffset = crossOffsetFor(crossLength, across(size, axis_));
      Point origin = axis_ == Axis::horizontal ? Point{bounds.x() + position, bounds.y() + crossOffset}
                                               : Point{bounds.x() + crossOffset, bounds.y() + position};
      placed.push_back(children_[i].node().place({origin, size}, solution.proposals[i], childContext));
      position += along(size, axis_) + (i < solution.gaps.size() ? solution.gaps[i] : 0);
    }
    return containerNode(axis_ == Axis::horizontal ? LayoutNodeKind::hstack : LayoutNodeKind::vstack, bounds,
                         std::move(placed));
  }

 private:
  struct Solution {
    std::vector<ProposedSize> proposals;
    std::vector<Size> sizes;
    std::vector<double> gaps;  // gaps[i] lies between child i and child i + 1
    Size size;
  };

  // The gap after each child but the last: the stack's own spacing when it names one, else what the two
  // neighbours prefer (view_spacing.h).
  std::vector<double> gapsBetween(const LayoutContext& childContext) const {
    std::vector<double> gaps;
    if (children_.size() < 2) return gaps;
    gaps.reserve(children_.size() - 1);
    for (std::size_t i = 0; i + 1 < children_.size(); ++i) {
      gaps.push_back(spacing_ ? *spacing_
                              : spacingBetween(children_[i].node().spacing(axis_, childContext),
                                               children_[i + 1].node().spacing(axis_, childContext)));
    }
    return gaps;
  }

  LayoutContext forChildren(const LayoutContext& context) const {
    LayoutContext childContext = context;
    childContext.stackAxis = axis_;
    return childContext;
  }

  double crossOffsetFor(double container, double child) const {
    return axis_ == Axis::horizontal ? alignedOffset(container, child, crossAlignment_.vertical)
                                     : alignedOffset(container, child, crossAlignment_.horizontal);
  }

  Solution solve(const ProposedSize& proposal, const LayoutContext& context) const {
    LayoutContext childContext = forChildren(context);
    Solution solution;
    std::size_t count = children_.size();
    solution.proposals.resize(count);
    solution.sizes.resize(count);
    solution.gaps = gapsBetween(childContext);
    double gaps = 0;
    for (double gap : solution.gaps) gaps += gap;
    ProposedLength main = proposal.along(axis_);
    ProposedLength cross = proposal.across(axis_);
    auto ask = [&](std::size_t i, ProposedLength length) {
      solution.proposals[i] = ProposedSize::alongAxis(axis_, length, cross);
      solution.sizes[i] = children_[i].node().sizeThatFits(solution.proposals[i], childContext);
      return along(solution.sizes[i], axis_);
    };
    if (!main.isFinite()) {
      // An unspecified (ideal) or infinite main axis is passed on to every child unchanged.
      for (std::size_t i = 0; i < count; ++i) ask(i, main);
    } else {
      // Steps 1 and 2: the length left after the gaps, and each child's flexibility.
      std::vector<StackItem> items(count);
      for (std::size_t i = 0; i < count; ++i) {
        const ViewNode& child = children_[i].node();
        items[i].minimum =
            along(child.sizeThatFits(ProposedSize::alongAxis(axis_, 0.0, cross), childContext), axis_);
        items[i].maximum =
            along(child.sizeThatFits(ProposedSize::alongAxis(axis_, infinity, cross), childContext), axis_);
        items[i].priority = child.layoutPriority();
      }
      // Steps 3 to 5.
      shareStackSpace(main.valueOr(0) - gaps, items,
                      [&](std::size_t i, double offer) { return ask(i, offer); });
    }
    // Step 6: main = the children and the gaps; cross = the largest child (all share one alignment guide).
    double mainLength = gaps;
    double crossLength = 0;
    for (const Size& size : solution.sizes) {
      mainLength += along(size, axis_);
      crossLength = std::max(crossLength, across(size, axis_));
    }
    solution.size = sizeAlong(axis_, mainLength, crossLength);
    return solution;
  }

  Axis axis_;
  Alignment crossAlignment_;
  std::optional<double> spacing_;  // none: each pair of neighbours as they prefer
  std::vector<View> children_;
};

View makeStack(Axis axis, Alignment alignment, std::optional<double> spacing, std::vector<View> children) {
  return View(std::make_shared<StackNode>(axis, alignment, spacing, std::move(children)));
}

}  // namespace

View VStack(std::vector<View> children) {
  return VStack(HorizontalAlignment::center, std::nullopt, std::move(children));
}
View VStack(HorizontalAlignment alignment, std::vector<View> children) {
  return VStack(alignment, std::nullopt, std::move(children));
}
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
  return makeStack(Axis::vertical, Alignment{alignment, VerticalAlignment::center}, spacing,
                   std::move(children));
}
View HStack(std::vector<View> children) {
  return HStack(VerticalAlignment::center, std::nullopt, std::move(children));
}
View HStack(VerticalAlignment alignment, std::vector<View> children) {
  return HStack(alignment, std::nullopt, std::move(children));
}
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children) {
  return makeStack(Axis::horizontal, Alignment{HorizontalAlignment::center, alignment}, spacing,
                   std::move(children));
}

}  // namespace platform::ui
