#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "platform/ui/view_node.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using ui_test::fakeEnvironment;
using ui_test::nodesOfKind;

// A leaf shaped like a text (40 × 12 when it has room, taller when squeezed) that counts what it computes.
class CountingLeaf final : public ViewNode {
 public:
  LayoutNode place(const Rect& bounds, const ProposedSize&, const LayoutContext&) const override {
    ++placed;
    return containerNode(LayoutNodeKind::empty, bounds, {});  // a stand-in that draws nothing
  }
  mutable std::map<std::string, int> computed;  // by proposal
  mutable int placed = 0;

 protected:
  Size measure(const ProposedSize& proposal, const LayoutContext&) const override {
    auto axis = [](const ProposedLength& l) {
      return l.isUnspecified() ? "nil" : std::to_string(l.valueOr(0));
    };
    ++computed[axis(proposal.width) + " x " + axis(proposal.height)];
    double width = std::min(40.0, proposal.width.valueOr(40));
    return {width, width > 0 ? 480 / width : 480};
  }
};

// Stacks nested `depth` deep, alternating the axis, each holding two copies of the next level.
View nestedStacks(int depth, std::vector<std::shared_ptr<CountingLeaf>>& leaves) {
  if (depth == 0) {
    leaves.push_back(std::make_shared<CountingLeaf>());
    return View(leaves.back());
  }
  std::vector<View> children{nestedStacks(depth - 1, leaves), nestedStacks(depth - 1, leaves)};
  return depth % 2 ? VStack(std::move(children)) : HStack(std::move(children));
}

// Without the pass's memory a leaf at depth 8 was computed 2,799 times; with it, once per proposal. The
// proposals a leaf sees (0, infinity and each level's offers) stay about ten whatever the depth.
TEST(MeasureCache, NestedStacksComputeEachLeafOncePerProposal) {
  for (int depth : {2, 4, 6, 8}) {
    std::vector<std::shared_ptr<CountingLeaf>> leaves;
    layout(nestedStacks(depth, leaves), {300, 300}, fakeEnvironment());
    ASSERT_EQ(leaves.size(), 1u << depth);
    for (const auto& leaf : leaves) {
      for (const auto& [proposal, times] : leaf->computed) EXPECT_EQ(times, 1) << depth << ": " << proposal;
      EXPECT_LE(leaf->computed.size(), 12u) << "depth " << depth;
      EXPECT_EQ(leaf->placed, 1) << "depth " << depth;
    }
  }
}

// One node shared by two places of a tree is answered for each place's own environment and stack axis.
TEST(MeasureCache, SharedNodesAreAnsweredPerEnvironmentAndStackAxis) {
  struct Case {
    const char* name;
    View view;
    LayoutNodeKind kind;
    std::vector<Size> expected;  // sizes of the nodes of `kind`, in pre-order
  };
  struct Big {
    using Value = bool;
    static bool defaultValue() { return false; }
  };
  View word = Text::verbatim("word");
  View gap = Spacer(0);
  View reader = EnvironmentReader([](const EnvironmentValues& env) {
    return env.get<Big>() ? Rectangle().frame(30, 30) : Rectangle().frame(20, 20);
  });
  const std::vector<Case> cases = {
      {"a text under two fonts",
       ZStack({word.font(Font::custom("A", 10)), word.font(Font::custom("A", 20))}),
       LayoutNodeKind::text,
       {{20, 12}, {40, 24}}},
      {"a spacer alone in a row and alone in a column",
       ZStack({HStack({gap}), VStack({gap})}),
       LayoutNodeKind::spacer,
       {{100, 0}, {0, 100}}},
      {"a reader under two environments",
       HStack({reader, reader.transformEnvironment([](EnvironmentValues& env) { env.set<Big>(true); })}),
       LayoutNodeKind::frame,
       {{20, 20}, {30, 30}}},
  };
  for (const auto& c : cases) {
    LayoutResult result = layout(c.view, {100, 100}, fakeEnvironment());
    auto nodes = nodesOfKind(result, c.kind);
    ASSERT_EQ(nodes.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      EXPECT_EQ(nodes[i]->frame.size, c.expected[i]) << c.name << " #" << i;
  }
}

}  // namespace
}  // namespace platform::ui
