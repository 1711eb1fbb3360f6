#include "platform/ui/measure_cache.h"
#include "platform/ui/view.h"
#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

// Accepts the whole proposal (10 for an unspecified axis), builds its content for that size, proposes
// the size to it and places it at the top leading corner.
class GeometryReaderNode final : public ViewNode {
 public:
  explicit GeometryReaderNode(std::function<View(const GeometryProxy&)> content)
      : content_(std::move(content)) {}

  Size measure(const ProposedSize& proposal, const LayoutContext&) const override {
    return proposal.replacingUnspecifiedDimensions();
  }
  LayoutNode place(const Rect& bounds, const ProposedSize&, const LayoutContext& context) const override {
    View content = content_(GeometryProxy{bounds.size});
    LayoutContext inner = context;
    inner.stackAxis.reset();
    ProposedSize proposal = ProposedSize::exactly(bounds.size);
    Size size = content.node().sizeThatFits(proposal, inner);
    return containerNode(LayoutNodeKind::geometryReader, bounds,
                         {content.node().place({bounds.origin, size}, proposal, inner)});
  }

 private:
  std::function<View(const GeometryProxy&)> content_;
};

// Builds its content from the environment where it is laid out, then behaves exactly like that content.
class EnvironmentReaderNode final : public ViewNode {
 public:
  explicit EnvironmentReaderNode(std::function<View(const EnvironmentValues&)> content)
      : content_(std::move(content)) {}

  Size measure(const ProposedSize& proposal, const LayoutContext& context) const override {
    return content(context)->sizeThatFits(proposal, context);
  }
  LayoutNode place(const Rect& bounds, const ProposedSize& proposal,
                   const LayoutContext& context) const override {
    return content(context)->place(bounds, proposal, context);
  }
  SpacingPreference spacing(Axis axis, const LayoutContext& context) const override {
    return content(context)->spacing(axis, context);
  }

 private:
  // Built once per environment in a pass, so placing reuses the nodes (and the answers) measuring built;
  // the widgets' whole content sits in one of these.
  std::shared_ptr<const ViewNode> content(const LayoutContext& context) const {
    auto build = [&] { return content_(context.environment).nodePointer(); };
    return context.cache ? context.cache->content(*this, context.scope, build) : build();
  }

  std::function<View(const EnvironmentValues&)> content_;
};

}  // namespace

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
  return View(std::make_shared<GeometryReaderNode>(std::move(content)));
}
View EnvironmentReader(std::function<View(const EnvironmentValues&)> content) {
  return View(std::make_shared<EnvironmentReaderNode>(std::move(content)));
}

}  // namespace platform::ui
