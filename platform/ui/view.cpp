/*
 * Supplies the empty view, the group behind `ForEach`, and small helpers for identities, node
 * names and container nodes. `ForEachViews` tags each child with its identity and wraps them all
 * in a group node. That node either exposes its children through `groupChildren` or, when measured
 * and placed itself, hands both calls to a vertical stack of the same children.
 */
#include "platform/ui/view.h"

#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// The empty view: no size, no drawing.
class EmptyNode final : public ViewNode {
 public:
  Size measure(const ProposedSize&, const LayoutContext&) const override { return {}; }
  LayoutNode place(const Rect& bounds, const ProposedSize&, const LayoutContext&) const override {
    return containerNode(LayoutNodeKind::empty, bounds, {});
  }
};

// `ForEach`: a group whose children the enclosing container lays out as its own. On its own (outside a
// container) it behaves as a vertical stack would.
class GroupNode final : public ViewNode {
 public:
  // The stack is built from a copy of `children_`, which must therefore stay declared before
  // `stack_`: members initialise in declaration order. Copied views share their nodes, so no
  // subtree is duplicated.
  explicit GroupNode(std::vector<View> children)
      : children_(std::move(children)), stack_(VStack(children_)) {}
  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    return stack_.node().sizeThatFits(proposal, context);
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return stack_.node().place(bounds, proposal, context);
  }
  // The pointer refers to this node's own vector and is valid only while the node lives.
  const std::vector<View>* groupChildren() const override { return &children_; }

 private:
  std::vector<View> children_;
  View stack_;
};

}  // namespace

// Gives a default view a real node, so `node()` can dereference it without a null check.
View::View() : node_(std::make_shared<EmptyNode>()) {}

View EmptyView() { return View(); }

View ForEachViews(std::vector<std::pair<std::string, View>> children) {
  std::vector<View> identified;
  identified.reserve(children.size());
  // The vector was taken by value, so each view can be moved out of it; the identity is copied.
  for (auto& [identity, view] : children) identified.push_back(modifiers::id(std::move(view), identity));
  return View(std::make_shared<GroupNode>(std::move(identified)));
}

std::string identityString(const std::string& value) { return value; }
// `value` must not be null, since a string is constructed from it.
std::string identityString(const char* value) { return value; }

std::string_view layoutNodeKindName(LayoutNodeKind kind) {
  using Kind = LayoutNodeKind;
  switch (kind) {
    case Kind::empty:
      return "empty";
    case Kind::text:
      return "text";
    case Kind::image:
      return "image";
    case Kind::shape:
      return "shape";
    case Kind::color:
      return "color";
    case Kind::gradient:
      return "gradient";
    case Kind::spacer:
      return "spacer";
    case Kind::hstack:
      return "hstack";
    case Kind::vstack:
      return "vstack";
    case Kind::zstack:
      return "zstack";
    case Kind::geometryReader:
      return "geometryReader";
    case Kind::frame:
      return "frame";
    case Kind::padding:
      return "padding";
    case Kind::offset:
      return "offset";
    case Kind::overlay:
      return "overlay";
    case Kind::background:
      return "background";
    case Kind::containerBackground:
      return "containerBackground";
    case Kind::clipShape:
      return "clipShape";
    case Kind::rotationEffect:
      return "rotationEffect";
    case Kind::aspectRatio:
      return "aspectRatio";
    case Kind::animation:
      return "animation";
  }
  // Reached only by a value outside the enumerators. With no `default` label, compilers can warn
  // when a new kind lacks a name.
  return "empty";
}

// Fields not set here keep the defaults of `LayoutNode`.
LayoutNode containerNode(LayoutNodeKind kind, const Rect& bounds, std::vector<LayoutNode> children) {
  LayoutNode node;
  node.kind = kind;
  node.frame = bounds;
  node.children = std::move(children);
  return node;
}

}  // namespace platform::ui
