#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/environment.h"
#include "platform/ui/layout_node.h"
#include "platform/ui/proposed_size.h"
#include "platform/ui/view_spacing.h"

namespace platform::ui {

class View;
class ViewNode;
class MeasureCache;

// What layout carries down besides the proposal: the environment and the container's bounds (for views
// drawn across the whole container, such as a widget's container background).
struct LayoutContext {
  EnvironmentValues environment;
  Rect container;
  std::optional<Axis> stackAxis;  // the axis of the stack whose child is being asked (spacers read it)
  MeasureCache* cache = nullptr;  // the pass's memory of answers (none: every answer is computed)
  std::size_t scope = 0;          // which environment of the pass this is (0: the one it started with)

  // A copy for the subtree below `changer`, which is about to change the environment: it gets a scope of
  // its own, so answers computed under the old environment are not reused under the new one.
  LayoutContext changedBy(const ViewNode& changer) const;
};

// The layout protocol, written once. Every view value is a tree of these immutable nodes; layout asks them,
// in this order:
//   1. Propose: the parent calls `sizeThatFits` with a proposal (each axis unspecified, finite or infinite),
//      as often as it likes (stacks probe with 0 and infinity to learn flexibility, and ask `spacing` for
//      the gaps between neighbours). No side effects.
//   2. Choose: the child answers with the size it takes (`measure`); it may be larger than the proposal (it
//      overflows). The answer depends only on the proposal and the context, so the pass remembers it
//      (`MeasureCache`, keyed by node, proposal, stack axis and environment scope): `measure` runs once per
//      proposal in a pass, however often and from however deep the node is asked (without it, nested stacks
//      asked each leaf exponentially often in the depth: 131 times at depth 4, 2,799 at depth 8). A node
//      that changes the environment for its subtree passes `changedBy(*this)` down.
//   3. Place: the parent calls `place` once with the child's final bounds (absolute origin, chosen size) and
//      the proposal it settled on; the child places its own children, reusing what step 2 remembered for
//      that proposal, and returns its layout node.
//   4. Round: once the whole tree is placed, layout moves every frame's edges to the device's pixel grid
//      (pixel_rounding.h); no node takes part.
//   5. Draw: the renderer and the layout dump read only the returned layout nodes.
class ViewNode : public std::enable_shared_from_this<ViewNode> {
 public:
  virtual ~ViewNode() = default;

  // Steps 1 and 2: the size this view takes for `proposal`, from the pass's memory when it was asked before.
  Size sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const;
  // Step 3: the layout node of this view within `bounds`, laid out for `proposal`.
  virtual LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                           const LayoutContext& context) const = 0;
  // Stacks serve higher priorities first (`layoutPriority(_:)`).
  virtual double layoutPriority() const { return 0; }
  // The space this view prefers beside its neighbours along `axis` in a stack with default spacing
  // (view_spacing.h): the default 8 points unless the view has a rule of its own.
  virtual SpacingPreference spacing(Axis /*axis*/, const LayoutContext& /*context*/) const {
    return kDefaultSpacing;
  }
  // A group (`ForEach`) hands its children to the enclosing container; other views return none.
  virtual const std::vector<View>* groupChildren() const { return nullptr; }

 protected:
  // Step 2 proper: computes the size for `proposal`; only `sizeThatFits` calls it.
  virtual Size measure(const ProposedSize& proposal, const LayoutContext& context) const = 0;
};

// The forwarding base of single-child modifiers: a modifier overrides only what it changes.
class ModifierNode : public ViewNode {
 public:
  explicit ModifierNode(std::shared_ptr<const ViewNode> child) : child_(std::move(child)) {}
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return child_->place(bounds, proposal, context);
  }
  double layoutPriority() const override { return child_->layoutPriority(); }
  SpacingPreference spacing(Axis axis, const LayoutContext& context) const override {
    return child_->spacing(axis, context);
  }

 protected:
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    return child_->sizeThatFits(proposal, context);
  }
  const ViewNode& child() const { return *child_; }

 private:
  std::shared_ptr<const ViewNode> child_;
};

// Wraps placed children in a node of `kind` covering `bounds`.
LayoutNode containerNode(LayoutNodeKind kind, const Rect& bounds, std::vector<LayoutNode> children);

}  // namespace platform::ui
