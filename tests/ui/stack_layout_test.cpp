#include <gtest/gtest.h>

#include "platform/ui/shape.h"
#include "platform/ui/stack_distribution.h"
#include "platform/ui/text.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using ui_test::fakeEnvironment;
using ui_test::nodesOfKind;

// Children modelled as "clamp the offer into [min, max]", the shape of every leaf and flexible frame.
TEST(ShareStackSpace, TableOfCases) {
  struct Case {
    const char* name;
    double available;
    std::vector<StackItem> items;
    std::vector<double> expectedOffers;
  };
  const std::vector<Case> cases = {
      {"equal flexible children share evenly",
       600,
       {{0, infinity}, {0, infinity}, {0, infinity}},
       {200, 200, 200}},
      {"rigid child first, leftovers flow on", 150, {{0, 100}, {100, infinity}}, {75, 75}},
      {"least flexible served first", 300, {{0, infinity}, {50, 50}, {0, infinity}}, {125, 100, 125}},
      {"fixed children keep their length", 100, {{40, 40}, {0, infinity}}, {50, 60}},
      {"priority group served first, lower minimums reserved",
       100,
       {{10, infinity, 0}, {0, infinity, 1}},
       {10, 90}},
      {"nothing available", 0, {{0, infinity}, {0, infinity}}, {0, 0}},
      {"overflowing minimums give zero offers to the rest", 50, {{80, 80}, {0, infinity}}, {25, 0}},
      // Equal flexibility (both unbounded): the larger minimum is served first, so the one with 60 takes its
      // 60 of the even 50 offered and the other gets the 40 left; in source order the first would take 50
      // and leave the second its 60 of a 50 offer.
      {"equal flexibility: larger minimum first", 100, {{0, infinity}, {60, infinity}}, {40, 50}},
  };
  for (const auto& c : cases) {
    auto choose = [&](std::size_t i, double offer) {
      return std::clamp(offer, c.items[i].minimum, c.items[i].maximum);
    };
    EXPECT_EQ(shareStackSpace(c.available, c.items, choose), c.expectedOffers) << c.name;
  }
}

// A root smaller than the proposal is centred in it, which the expected frames include: two boxes
// 10 high with a gap of 8 make 28, so in a height of 100 the first starts at 36 and the second at
// 54.
struct Frames {
  const char* name;
  View view;
  Size proposal;
  LayoutNodeKind kind;         // which nodes to check, in pre-order
  std::vector<Rect> expected;  // their absolute frames
};

void expectFrames(const Frames& c) {
  LayoutResult result = layout(c.view, c.proposal, fakeEnvironment());
  auto nodes = nodesOfKind(result, c.kind);
  // A wrong count leaves only this helper, before an index can run past the shorter list; the
  // caller still goes on to its next case.
  ASSERT_EQ(nodes.size(), c.expected.size()) << c.name;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_NEAR(nodes[i]->frame.x(), c.expected[i].x(), 1e-9) << c.name << " #" << i;
    EXPECT_NEAR(nodes[i]->frame.y(), c.expected[i].y(), 1e-9) << c.name << " #" << i;
    EXPECT_NEAR(nodes[i]->frame.width(), c.expected[i].width(), 1e-9) << c.name << " #" << i;
    EXPECT_NEAR(nodes[i]->frame.height(), c.expected[i].height(), 1e-9) << c.name << " #" << i;
  }
}

TEST(StackLayout, WorkedExamples) {
  const std::vector<Frames> cases = {
      // A stack proposed 150 wide: 75 + 100 = 175 overflows, centred in the 150 container.
      {"max-width frame beside min-width frame",
       HStack(VerticalAlignment::center, 0,
              {Rectangle().frame({.maxWidth = 100}), Rectangle().frame({.minWidth = 100})}),
       {150, 100},
       LayoutNodeKind::shape,
       {{{-12.5, 0}, {75, 100}}, {{62.5, 0}, {100, 100}}}},
      {"three colours with spacing 10",
       HStack(VerticalAlignment::center, 10, {Color::white(), Color::black(), Color::white()}),
       {620, 50},
       LayoutNodeKind::color,
       {{{0, 0}, {200, 50}}, {{210, 0}, {200, 50}}, {{420, 0}, {200, 50}}}},
      // "Hello, world" at 17 pt is 12 × 8.5 = 102 wide; with priority it is served first.
      {"text with layout priority served first",
       HStack({Color::white(), Text::verbatim("Hello, world").layoutPriority(1), Color::white()}),
       {300, 40},
       LayoutNodeKind::color,
       {{{0, 0}, {91, 40}}, {{209, 0}, {91, 40}}}},
      {"default spacing is 8",
       VStack({Rectangle().frame(20, 10), Rectangle().frame(20, 10)}),
       {100, 100},
       LayoutNodeKind::shape,
       {{{40, 36}, {20, 10}}, {{40, 54}, {20, 10}}}},
      {"vstack leading alignment",
       VStack(HorizontalAlignment::leading, 0, {Rectangle().frame(20, 10), Rectangle().frame(40, 10)}),
       {100, 100},
       LayoutNodeKind::shape,
       {{{30, 40}, {20, 10}}, {{30, 50}, {40, 10}}}},
      {"hstack bottom alignment",
       HStack(VerticalAlignment::bottom, 0, {Rectangle().frame(10, 20), Rectangle().frame(10, 40)}),
       {100, 100},
       LayoutNodeKind::shape,
       {{{40, 50}, {10, 20}}, {{50, 30}, {10, 40}}}},
      {"spacer pushes to the ends",
       HStack(VerticalAlignment::center, 0, {Rectangle().frame(10, 10), Spacer(), Rectangle().frame(10, 10)}),
       {100, 10},
       LayoutNodeKind::shape,
       {{{0, 0}, {10, 10}}, {{90, 0}, {10, 10}}}},
      // A Spacer has no spacing preference: the stack adds no gap beside it, the spacer alone stands between
      // its neighbours (10 + 80 + 10), where the default spacing added 8 on each side before.
      {"default spacing: none beside a spacer",
       HStack({Rectangle().frame(10, 10), Spacer(), Rectangle().frame(10, 10)}),
       {100, 10},
       LayoutNodeKind::spacer,
       {{{10, 5}, {80, 0}}}},
      {"default spacing: 8 between two shapes beside a spacer",
       HStack({Spacer(), Rectangle().frame(10, 10), Rectangle().frame(10, 10)}),
       {100, 10},
       LayoutNodeKind::shape,
       {{{72, 0}, {10, 10}}, {{90, 0}, {10, 10}}}},
      // The spacer's minimum binds (8 of 30 left after 2 x 11): without gaps beside it the stack is
      // 11 + 8 + 11 = 30 and fits exactly.
      {"a spacer's minimum binds without gaps",
       HStack({Rectangle().frame(11, 10), Spacer(), Rectangle().frame(11, 10)}),
       {30, 10},
       LayoutNodeKind::spacer,
       {{{11, 5}, {8, 0}}}},
      // Texts prefer their fonts' room beyond the point size, 1.2 x 10 - 10 = 2 (fake metrics), the larger of
      // two neighbours'; a text beside a shape gets the shape's 8.
      {"default spacing between two texts follows their fonts",
       VStack(HorizontalAlignment::leading,
              {Text::verbatim("a").font(Font::custom("F", 10)),
               Text::verbatim("b").font(Font::custom("F", 10)), Rectangle().frame(5, 5)}),
       {100, 100},
       LayoutNodeKind::text,
       {{{47.5, 30.5}, {5, 12}}, {{47.5, 44.5}, {5, 12}}}},
      {"zstack aligns children, union size",
       ZStack(Alignment::bottomTrailing, {Rectangle().frame(40, 40), Rectangle().frame(10, 10)}),
       {100, 100},
       LayoutNodeKind::shape,
       {{{30, 30}, {40, 40}}, {{60, 60}, {10, 10}}}},
      {"foreach children join the stack",
       HStack(VerticalAlignment::center, 0,
              {ForEach(
                  std::vector<int>{1, 2, 3}, [](int i) { return i; },
                  [](int) { return Rectangle().frame({.maxWidth = infinity}); })}),
       {90, 10},
       LayoutNodeKind::shape,
       {{{0, 0}, {30, 10}}, {{30, 0}, {30, 10}}, {{60, 0}, {30, 10}}}},
  };
  for (const auto& c : cases) expectFrames(c);
}

// A ZStack is as large as its children of the highest priority; the others are proposed that size and follow
// it (a background colour behind a fixed badge), where the union made the stack as large as the colour.
TEST(StackLayout, ZStackSizedByItsHighestPriorityChildren) {
  const std::vector<Frames> cases = {
      {"the colour follows the prioritised badge",
       ZStack({View(Color::white()), Rectangle().frame(30, 20).layoutPriority(1)}),
       {100, 100},
       LayoutNodeKind::color,
       {{{35, 40}, {30, 20}}}},
      {"equal priorities: the union, as before",
       ZStack({View(Color::white()), Rectangle().frame(30, 20)}),
       {100, 100},
       LayoutNodeKind::color,
       {{{0, 0}, {100, 100}}}},
  };
  for (const auto& c : cases) expectFrames(c);
}

// The same tree at every width 0..200: the invariants of sharing hold at each size.
TEST(StackLayout, SweepKeepsFlexibleChildrenEqualAndFixedOnesFixed) {
  View tree = HStack(VerticalAlignment::center, 0,
                     {Rectangle().frame({.maxWidth = infinity}), Rectangle().frame(30, 10),
                      Rectangle().frame({.maxWidth = infinity})});
  for (int width = 0; width <= 200; width += 5) {
    LayoutResult result = layout(tree, {static_cast<double>(width), 10}, fakeEnvironment());
    auto shapes = nodesOfKind(result, LayoutNodeKind::shape);
    ASSERT_EQ(shapes.size(), 3u);
    // Up to width 30 the fixed child leaves nothing to share. At 35 each flexible child gets 2.5,
    // so the division must not be an integer one.
    double flexible = std::max(0.0, (width - 30) / 2.0);
    EXPECT_NEAR(shapes[0]->frame.width(), flexible, 1e-9) << width;
    EXPECT_NEAR(shapes[1]->frame.width(), 30, 1e-9) << width;
    EXPECT_NEAR(shapes[2]->frame.width(), flexible, 1e-9) << width;
    // Measured from the neighbour because a row that overflows is centred and starts left of zero:
    // at width 10 it starts at -10.
    EXPECT_NEAR(shapes[1]->frame.x(), shapes[0]->frame.maxX(), 1e-9) << width;
  }
}

}  // namespace
}  // namespace platform::ui
