#include "platform/ui/pixel_rounding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/drawing/renderer.h"
#include "platform/ui/layout.h"
#include "platform/ui/shape.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using ui_test::fakeEnvironment;
using ui_test::nodesOfKind;

TEST(PixelRounding, EdgesGoToTheNearestPixelEdgeAndHalvesGoUp) {
  struct Case {
    double points;
    double scale;
    double expected;
  };
  const Case cases[] = {
      {124.165, 3, 124},              // 372.495 px: the medium widget's day marks, down to 372
      {125.165, 3, 125},              // their lower edge, 375.495 px: three whole rows between
      {0.5, 3, 2.0 / 3},              // 1.5 px: a half goes up
      {-0.5, 3, -1.0 / 3},            // -1.5 px: up as well (towards +infinity), not away from zero
      {12.5, 2, 12.5},                // on the grid already
      {10.37, 2.5, 26.0 / 2.5},       // 25.925 px at a scale that is not whole
      {1.0 / 6 - 1e-12, 3, 1.0 / 3},  // 0.4999999 px of noise counts as the half
      {7.25, 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(roundedToPixelGrid(c.points, c.scale), c.expected) << c.points << " at " << c.scale;
  }
}

// Premultiplied ARGB32: the alpha is the top byte.
unsigned alphaOf(std::uint32_t pixel) { return pixel >> 24; }

// Two opaque fills side by side at fractional sizes, moved by fractional amounts, over a transparent
// picture, at several scales: after rounding no pixel is partly covered, neither at the outer edges nor where
// the fills meet (a quarter-transparent seam before), and the fills still touch.
TEST(PixelRounding, SolidFillsCoverWholePixelsOverASweepOfPositionsAndScales) {
  for (double scale : {1.0, 2.0, 3.0, 2.5}) {
    EnvironmentValues env = fakeEnvironment();
    env.displayScale = scale;
    for (int step = 0; step < 12; ++step) {
      const double dx = step * 0.37;
      const double dy = step * 0.29;
      View pair = HStack(VerticalAlignment::top, 0,
                         {View(Color::sRGB(1, 0, 0)).frame(10.37, 7.21),
                          Rectangle().fill(Color::sRGB(0, 0, 1)).frame(6.55, 7.21)})
                      .padding(EdgeInsets{dy, dx, 0, 0});
      const LayoutResult result = layout(ZStack(Alignment::topLeading, {pair}), {31.3, 17.9}, env);
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", moved " << dx << ", " << dy);

      const auto colour = nodesOfKind(result, LayoutNodeKind::color);
      const auto shape = nodesOfKind(result, LayoutNodeKind::shape);
      ASSERT_EQ(colour.size(), 1u);
      ASSERT_EQ(shape.size(), 1u);
      EXPECT_EQ(colour[0]->frame.maxX(), shape[0]->frame.x());

      const codecs::DecodedImage pixels = drawing::renderPixels(result, scale);
      int partly = 0;
      int covered = 0;
      for (std::uint32_t pixel : pixels.pixels) {
        const unsigned alpha = alphaOf(pixel);
        if (alpha == 255) ++covered;
        if (alpha != 0 && alpha != 255) ++partly;
      }
      EXPECT_EQ(partly, 0);
      // The covered area is the rounded frames', in whole pixels.
      const double expected =
          (colour[0]->frame.width() + shape[0]->frame.width()) * colour[0]->frame.height() * scale * scale;
      EXPECT_NEAR(covered, expected, 0.5);
    }
  }
}

}  // namespace
}  // namespace platform::ui
