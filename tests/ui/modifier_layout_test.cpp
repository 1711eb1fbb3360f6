#include <gtest/gtest.h>

#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using ui_test::fakeEnvironment;

// A rigid child 50 × 20: what the frame formulas are stated against.
View rigid() { return Rectangle().frame(50, 20); }

// The outermost frame's width for one proposal.
double widthFor(const View& view, ProposedLength proposal) {
  return sizeThatFits(view, {proposal, 20.0}, fakeEnvironment()).width;
}

TEST(FrameLayout, FlexibleFrameFormulaAcrossProposals) {
  struct Case {
    const char* name;
    View view;
    std::vector<std::pair<ProposedLength, double>> widths;  // proposal → reported width
  };
  const std::vector<Case> cases = {
      {"maxWidth infinity takes the proposal when it is at least the child",
       rigid().frame({.maxWidth = infinity}),
       {{200.0, 200}, {50.0, 50}, {30.0, 50}, {0.0, 50}, {infinity, infinity}, {std::nullopt, 50}}},
      {"minWidth 0, maxWidth infinity is always the proposal",
       Rectangle().frame({.minWidth = 0, .maxWidth = infinity}),
       {{200.0, 200}, {30.0, 30}, {0.0, 0}}},
      {"minWidth only: text 25 wide in 200 gives 150",
       Text::verbatim("Hello").frame({.minWidth = 150}),
       {{200.0, 150}, {100.0, 150}, {std::nullopt, 150}}},
      {"maxWidth only caps a flexible child",
       Rectangle().frame({.maxWidth = 100}),
       {{200.0, 100}, {60.0, 60}, {0.0, 0}, {std::nullopt, 10}}},
      {"min and max clamp the proposal whatever the child says",
       rigid().frame({.minWidth = 60, .maxWidth = 80}),
       {{200.0, 80}, {70.0, 70}, {10.0, 60}}},
      {"ideal width stands in for an unspecified proposal",
       Rectangle().frame({.idealWidth = 44}),
       {{std::nullopt, 44}, {90.0, 90}}},
      {"fixed width ignores the proposal", Rectangle().frame(30, std::nullopt), {{200.0, 30}, {0.0, 30}}},
      // Contradictory constraints are made consistent first: the maximum raised to the ideal (taken raw, the
      // 40 capped both answers at 40).
      {"max below ideal is raised to the ideal",
       Rectangle().frame({.idealWidth = 80, .maxWidth = 40}),
       {{std::nullopt, 80}, {60.0, 60}, {200.0, 80}}},
  };
  for (const auto& c : cases) {
    for (const auto& [proposal, expected] : c.widths) {
      EXPECT_EQ(widthFor(c.view, proposal), expected) << c.name << " at " << proposal.valueOr(-1);
    }
  }
}

struct Placed {
  const char* name;
  View view;
  Size container;
  LayoutNodeKind kind;
  Rect expected;  // frame of the first node of `kind`
};

TEST(ModifierLayout, PlacementTable) {
  const std::vector<Placed> cases = {
      {"padding on the leading edge",
       Rectangle().padding(Edge::leading, 6),
       {100, 50},
       LayoutNodeKind::shape,
       {{6, 0}, {94, 50}}},
      {"padding on all edges", Rectangle().padding(), {100, 50}, LayoutNodeKind::shape, {{16, 16}, {68, 18}}},
      {"padding clamps at zero (and overflows)",
       Rectangle().padding(40),
       {50, 50},
       LayoutNodeKind::shape,
       {{25, 25}, {0, 0}}},
      {"fixed frame centres its child",
       Rectangle().frame(20, 10).frame(40, 40),
       {40, 40},
       LayoutNodeKind::shape,
       {{10, 15}, {20, 10}}},
      {"flexible frame aligns leading",
       Text::verbatim("Hi")
           .font(Font::custom("F", 10))
           .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
       {100, 12},
       LayoutNodeKind::text,
       {{0, 0}, {10, 12}}},
      {"flexible frame aligns bottom",
       Rectangle().frame(10, 10).frame({.maxHeight = infinity, .alignment = Alignment::bottom}),
       {10, 100},
       LayoutNodeKind::shape,
       {{0, 90}, {10, 10}}},
      {"background proposed the primary's size, aligned",
       rigid().background(Rectangle().frame(10, 10), Alignment::topLeading),
       {50, 20},
       LayoutNodeKind::background,
       {{0, 0}, {50, 20}}},
      {"overlay sits over the primary",
       View(Color::white()).frame(40, 20).overlay(Circle().frame(10, 10), Alignment::trailing),
       {40, 20},
       LayoutNodeKind::shape,
       {{30, 5}, {10, 10}}},
      {"offset moves the drawing only",
       Rectangle().frame(10, 10).offset(5, -2),
       {10, 10},
       LayoutNodeKind::shape,
       {{5, -2}, {10, 10}}},
      {"geometry reader puts content top leading",
       GeometryReader([](const GeometryProxy& g) { return Rectangle().frame(g.size.width / 2, 10); }),
       {100, 40},
       LayoutNodeKind::shape,
       {{0, 0}, {50, 10}}},
      {"aspect ratio fit",
       Rectangle().aspectRatio(2, ContentMode::fit),
       {100, 100},
       LayoutNodeKind::shape,
       {{0, 25}, {100, 50}}},
      {"aspect ratio fill",
       Rectangle().aspectRatio(2, ContentMode::fill),
       {100, 100},
       LayoutNodeKind::shape,
       {{-50, 0}, {200, 100}}},
      {"ignoresSafeArea without insets changes nothing",
       Rectangle().ignoresSafeArea(),
       {30, 30},
       LayoutNodeKind::shape,
       {{0, 0}, {30, 30}}},
      // The ideal raised to the minimum: the child is proposed 50, not the raw ideal 20 (it was drawn 20 wide
      // inside a 50-point frame).
      {"ideal below min is raised to the min",
       Rectangle().frame({.minWidth = 50, .idealWidth = 20}).fixedSize(),
       {100, 20},
       LayoutNodeKind::shape,
       {{25, 5}, {50, 10}}},
      {"circle ring frame with padding (compact trailing)",
       Circle().padding(1.5).frame(21, 21),
       {21, 21},
       LayoutNodeKind::shape,
       {{1.5, 1.5}, {18, 18}}},
  };
  for (const auto& c : cases) {
    LayoutResult result = layout(c.view, c.container, fakeEnvironment());
    auto nodes = ui_test::nodesOfKind(result, c.kind);
    ASSERT_FALSE(nodes.empty()) << c.name;
    EXPECT_EQ(nodes[0]->frame, c.expected)
        << c.name << ": got " << nodes[0]->frame.x() << "," << nodes[0]->frame.y() << " "
        << nodes[0]->frame.width() << "x" << nodes[0]->frame.height();
  }
}

TEST(ModifierLayout, SafeAreaInsetsAreIgnoredOnlyWhereAsked) {
  EnvironmentValues env = fakeEnvironment();
  env.safeAreaInsets = {10, 0, 20, 0};
  LayoutResult result = layout(Rectangle().ignoresSafeArea(), {100, 100}, env);
  EXPECT_EQ(ui_test::nodesOfKind(result, LayoutNodeKind::shape)[0]->frame, (Rect{{0, -10}, {100, 130}}));
}

TEST(ModifierLayout, EnvironmentFlowsDownAndInnerValuesWin) {
  Font outer = Font::custom("Outer", 18);
  Font inner = Font::custom("Inner", 24);
  View column = VStack(HorizontalAlignment::leading, {Text("a"), Text("b").font(inner)})
                    .font(outer)
                    .foregroundColor(Color::white());
  LayoutResult result = layout(column, {200, 200}, fakeEnvironment());
  auto texts = ui_test::nodesOfKind(result, LayoutNodeKind::text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(std::get<TextContent>(texts[0]->content).faceAsked, "Outer");
  EXPECT_EQ(std::get<TextContent>(texts[1]->content).faceAsked, "Inner");
  EXPECT_EQ(std::get<TextContent>(texts[1]->content).size, 24);
  EXPECT_EQ(std::get<TextContent>(texts[1]->content).color, Color::white());
  // Two texts prefer their fonts' room beyond the point size (line height 1.2 × size less the size): the
  // larger, the inner 24-point font's 4.8, not the default 8 (text frames keep their laid-out position).
  EXPECT_NEAR(texts[1]->frame.y() - texts[0]->frame.maxY(), 4.8, 1e-9);
}

TEST(ModifierLayout, EnvironmentReaderBuildsFromTheEnvironmentInForce) {
  struct Flag {
    using Value = bool;
    static bool defaultValue() { return false; }
  };
  View view = EnvironmentReader([](const EnvironmentValues& env) {
    return env.get<Flag>() ? Rectangle().frame(10, 10) : Rectangle().frame(20, 20);
  });
  EnvironmentValues env = fakeEnvironment();
  EXPECT_EQ(sizeThatFits(view, ProposedSize::unspecified(), env), (Size{20, 20}));
  env.set<Flag>(true);
  EXPECT_EQ(sizeThatFits(view, ProposedSize::unspecified(), env), (Size{10, 10}));
}

}  // namespace
}  // namespace platform::ui
