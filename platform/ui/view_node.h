#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/environment.h"
#include "platform/ui/layout_node.h"
#include "platform/ui/proposed_size.h"

namespace platform::ui {

class View;

// What layout carries down besides the proposal: the environment and the container's bounds (for views
// drawn across the whole container, such as a widget's container background).
struct LayoutContext {
  EnvironmentValues environment;
  Rect container;
  std::optional<Axis> stackAxis;  // the axis of the stack whose child is being asked (spacers read it)
};

// The layout protocol, written once. Every view value is a tree of these immutable nodes; layout asks them,
// in this order:
//   1. Propose: the parent calls `sizeThatFits` with a proposal (each axis unspecified, finite or infinite),
//      as often as it likes (stacks probe with 0 and infinity to learn flexibility). No side effects.
//   2. Choose: the child answers with the size it takes; it may be larger than the proposal (it overflows).
//   3. Place: the parent calls `place` once with the child's final bounds (absolute origin, chosen size) and
//      the proposal it settled on; the child places its own children and returns its layout node.
//   4. Draw: the renderer and the layout dump read only the returned layout nodes.
class ViewNode {
 public:
  virtual ~ViewNode() = default;

  // Steps 1 and 2: the size this view takes for `proposal`.
  virtual Size sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const = 0;
  // Step 3: the layout node of this view within `bounds`, laid out for `proposal`.
  virtual LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                           const LayoutContext& context) const = 0;
  // Stacks serve higher priorities first (`layoutPriority(_:)`).
  virtual double layoutPriority() const { return 0; }
  // A group (`ForEach`) hands its children to the enclosing container; other views return none.
  virtual const std::vector<View>* groupChildren() const { return nullptr; }
};

// The forwarding base of single-child modifiers: a modifier overrides only what it changes.
class ModifierNode : public ViewNode {
 public:
  explicit ModifierNode(std::shared_ptr<const ViewNode> child) : child_(std::move(child)) {}
  Size sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const override {
    return child_->sizeThatFits(proposal, context);
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return child_->place(bounds, proposal, context);
  }
  double layoutPriority() const override { return child_->layoutPriority(); }

 protected:
  const ViewNode& child() const { return *child_; }

 private:
  std::shared_ptr<const ViewNode> child_;
};

// Wraps placed children in a node of `kind` covering `bounds`.
LayoutNode containerNode(LayoutNodeKind kind, const Rect& bounds, std::vector<LayoutNode> children);

}  // namespace platform::ui
