/*
 * Checks the arithmetic behind the two progress bars without drawing them, through their static
 * functions for the filled width and the trim end. The last test asks the layout code how large a
 * bar becomes under a given offer.
 */
#include <gtest/gtest.h>

#include "lesson_activity/circular_progress_bar.h"
#include "lesson_activity/custom_progress_bar.h"
#include "platform/ui/layout.h"

namespace lesson_activity {
namespace {

using platform::ui::Color;

TEST(CustomProgressBar, FilledWidthWidensTheRangeToZeroOneAndClamps) {
  struct Case {
    double selection, lower, upper, width, expected;
  };
  // The expected widths use a lower bound of at least 0 and an upper bound of at least 1. So 0.5
  // in 0..0.5 fills 0.5 / 1 × 200 = 100, and 0.5 in 0.25..1 fills 0.25 / 0.75 × 200, about 66.67.
  const Case cases[] = {
      {-0.3, 0, 1, 200, 0},   {0, 0, 1, 200, 0},       {0.4, 0, 1, 200, 80},
      {1, 0, 1, 200, 200},    {1.7, 0, 1, 200, 200},   {0.25, 0, 1, 275, 68.75},
      {50, 0, 100, 200, 100}, {150, 0, 100, 200, 200}, {0.5, 0, 0.5, 200, 100},
      {0.5, -1, 1, 200, 100}, {-0.5, -1, 1, 200, 0},   {0.5, 0.25, 1, 200, 1.0 / 3 * 200},
      {0.1, 0.25, 1, 200, 0}, {0.5, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CustomProgressBar<double>::filledWidth(c.selection, {c.lower, c.upper}, c.width), c.expected,
                1e-9)
        << c.selection << " in " << c.lower << ".." << c.upper << " of " << c.width;
    // Computed in the bar's own type: float gives the same widths to float precision.
    EXPECT_NEAR(CustomProgressBar<float>::filledWidth(
                    static_cast<float>(c.selection),
                    {static_cast<float>(c.lower), static_cast<float>(c.upper)}, c.width),
                c.expected, 1e-4);
  }
}

// Progress above 1 is cut to 1, but a negative value passes through: -0.1 stays -0.1.
TEST(CircularProgressBar, TrimEndCapsAtOneWithoutALowerClamp) {
  const std::pair<double, double> cases[] = {{-0.1, -0.1}, {0, 0},   {0.25, 0.25}, {0.5, 0.5},
                                             {1, 1},       {1.2, 1}, {7, 1}};
  for (auto [progress, end] : cases)
    EXPECT_DOUBLE_EQ(CircularProgressBar::trimEnd(progress), end) << progress;
}

TEST(CustomProgressBar, FixedHeightTakesTheOfferedWidthElseGrowsToTheOfferedHeight) {
  using platform::ui::Size;
  const CustomProgressBar<double> fixed{0.5, {0, 1}, Color::white(), Color::black(), 100, 10};
  const CustomProgressBar<double> free{0.5, {0, 1}, Color::white(), Color::black(), 100, std::nullopt};
  // Offered 37 by 80, the fixed bar takes 37 by 10 and the free one 37 by 80; a width of 0 is
  // accepted as it is.
  for (double width : {0.0, 37.0, 275.0}) {
    EXPECT_EQ(platform::ui::sizeThatFits(fixed, {width, 80.0}), (Size{width, 10})) << width;
    EXPECT_EQ(platform::ui::sizeThatFits(free, {width, 80.0}), (Size{width, 80})) << width;
  }
}

}  // namespace
}  // namespace lesson_activity
