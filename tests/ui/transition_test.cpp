/*
 * Checks animation curves by themselves, then the pictures they produce between two layouts. Each
 * transition test lays out the same view for an old and a new value, asks for the frame at a given
 * time after the change, and reads one animated quantity back from the resulting nodes.
 */
#include "platform/ui/transition.h"

#include <gtest/gtest.h>

#include "platform/ui/shape.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

TEST(Animation, EveryCurveRunsFromZeroToOneAndNeverBack) {
  for (const Animation& curve :
       {Animation::easeInOut(), Animation::easeIn(), Animation::easeOut(), Animation::linear()}) {
    EXPECT_EQ(curve.curve(0), 0);
    EXPECT_EQ(curve.curve(1), 1);
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
      double value = curve.curve(i / 100.0);
      // The tolerance allows for rounding in the curve, not for a real step back.
      EXPECT_GE(value, last - 1e-12);
      last = value;
    }
  }
  // Ease-in-out is symmetric about the middle and slow at both ends.
  Animation ease = easeInOut(0.3);
  EXPECT_NEAR(ease.curve(0.5), 0.5, 1e-9);
  EXPECT_NEAR(ease.curve(0.25) + ease.curve(0.75), 1, 1e-9);
  EXPECT_LT(ease.curve(0.1), 0.1);
  // Unlike curve, progress takes the time since the start: 0.15 is half of the 0.3 duration, and a
  // time past the end stays at 1.
  EXPECT_NEAR(ease.progress(0.15), 0.5, 1e-9);
  EXPECT_EQ(ease.progress(1), 1);
}

// The value passed to animation is the one watched for a change, so it must be the same one that
// drives the trim.
View ring(double progress) {
  return ZStack({Circle().stroke(Color::white(), 3), Circle()
                                                         .trim(0, progress)
                                                         .stroke(Color::black(), 3)
                                                         .rotationEffect(Angle::degrees(-90))
                                                         .animation(easeInOut(0.3), progress)});
}

// Tells the moving ring from the white one beneath by its black stroke. The -1 lies outside the
// range of a trim, so a missing ring fails the comparison.
double trimEnd(const LayoutResult& result) {
  for (const auto* node : ui_test::nodesOfKind(result, LayoutNodeKind::shape)) {
    const auto& shape = std::get<ShapeContent>(node->content);
    if (shape.stroke && std::get<Color>(shape.stroke->style.paint) == Color::black()) return shape.trimTo;
  }
  return -1;
}

TEST(Transition, AnimatedTrimMovesAlongTheCurve) {
  LayoutResult before = layout(ring(0.25), {21, 21}, ui_test::fakeEnvironment());
  LayoutResult after = layout(ring(0.75), {21, 21}, ui_test::fakeEnvironment());
  EXPECT_NEAR(trimEnd(transitionFrame(before, after, 0)), 0.25, 1e-9);
  EXPECT_NEAR(trimEnd(transitionFrame(before, after, 0.15)), 0.5, 1e-9);
  EXPECT_NEAR(trimEnd(transitionFrame(before, after, 0.3)), 0.75, 1e-9);
  EXPECT_NEAR(trimEnd(transitionFrame(before, after, 5)), 0.75, 1e-9);
  // The same watched value: no animation, the current picture at once.
  LayoutResult same = layout(ring(0.75), {21, 21}, ui_test::fakeEnvironment());
  EXPECT_NEAR(trimEnd(transitionFrame(after, same, 0)), 0.75, 1e-9);
}

TEST(Transition, AnimatedFrameWidthsInterpolate) {
  auto bar = [](double fraction) {
    return ZStack(Alignment::leading, {Rectangle().frame(200 * fraction, 10)})
        .frame(200, 10, Alignment::leading)
        .animation(easeInOut(0.3), fraction);
  };
  // The bar grows from 200 × 0.2 = 40 to 200 × 0.6 = 120, so halfway through it is 80 wide.
  LayoutResult before = layout(bar(0.2), {200, 10}, ui_test::fakeEnvironment());
  LayoutResult after = layout(bar(0.6), {200, 10}, ui_test::fakeEnvironment());
  auto width = [](const LayoutResult& r) {
    return ui_test::nodesOfKind(r, LayoutNodeKind::shape)[0]->frame.width();
  };
  EXPECT_NEAR(width(transitionFrame(before, after, 0.15)), 80, 1e-9);
  // The leading edge must stay put while the width changes; a centred bar 80 wide would start at
  // 60.
  EXPECT_NEAR(ui_test::nodesOfKind(transitionFrame(before, after, 0.15), LayoutNodeKind::shape)[0]->frame.x(),
              0, 1e-9);
}

}  // namespace
}  // namespace platform::ui
