#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/shape.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using ui_test::fakeEnvironment;
using ui_test::nodesOfKind;

// Frames the platform's framework computes, as its vendor documents them or as careful published
// measurements report them. Every number in a row is the source's own, and a row checks only what its source
// states (a source that gives widths alone is checked on widths alone). Nothing here is derived from our
// code: a row that fails is a difference from the platform, not a test to adjust.
struct OracleRow {
  const char* source;  // the document or article, with its address
  View view;
  Size container;
  LayoutNodeKind kind;          // the nodes the source measures, in pre-order
  std::vector<double> widths;   // their widths, when the source gives them
  std::vector<double> heights;  // their heights, when the source gives them
  std::vector<double> gaps;     // the vertical distances between consecutive nodes, when given
};

std::vector<OracleRow> oracleRows() {
  return {
      {"objc.io, \"How an HStack Lays out Its Children\" (2020-11-09, "
       "https://www.objc.io/blog/2020/11/09/hstacks-child-ordering/): three rectangles in a 300 x 100 frame, "
       "\"each view becomes 100 points wide\"",
       HStack(VerticalAlignment::center, 0, {Rectangle(), Rectangle(), Rectangle()}).frame(300, 100),
       {300, 100},
       LayoutNodeKind::shape,
       {100, 100, 100},
       {},
       {}},
      {"objc.io, \"How an HStack Lays out Its Children\" (2020-11-09): frame(maxWidth: 100) beside "
       "frame(minWidth: 100) in a 150-point frame, \"the red rectangle becomes 75 wide, and the green "
       "rectangle becomes 100 wide\"",
       HStack(VerticalAlignment::center, 0,
              {Rectangle().frame({.maxWidth = 100}), Rectangle().frame({.minWidth = 100})})
           .frame(150, 100),
       {150, 100},
       LayoutNodeKind::shape,
       {75, 100},
       {},
       {}},
      {"Apple, SwiftUI documentation, frame(width:height:alignment:) "
       "(https://developer.apple.com/documentation/swiftui/view/frame(width:height:alignment:)): "
       "Ellipse().fill(Color.purple).frame(width: 200, height: 100) is 200 by 100",
       Ellipse().fill(Color::sRGB(0.5, 0, 0.5)).frame(200, 100),
       {390, 300},
       LayoutNodeKind::shape,
       {200},
       {100},
       {}},
      {"fatbobman, \"What Does spacing = nil Mean in SwiftUI?\" "
       "(https://fatbobman.com/en/posts/spacing-of-swiftui/): three 150 x 30 rectangles in a VStack with "
       "spacing nil, \"the spacing is typically about 8\" (the same picture as spacing 8)",
       VStack({Rectangle().frame(150, 30), Rectangle().frame(150, 30), Rectangle().frame(150, 30)}),
       {390, 300},
       LayoutNodeKind::shape,
       {150, 150, 150},
       {30, 30, 30},
       {8, 8}},
  };
}

TEST(PlatformOracle, FramesAgreeWithThePlatformsDocumentsAndMeasurements) {
  int agreeing = 0;
  const std::vector<OracleRow> rows = oracleRows();
  for (const OracleRow& row : rows) {
    SCOPED_TRACE(row.source);
    const LayoutResult result = layout(row.view, row.container, fakeEnvironment());
    const auto found = nodesOfKind(result, row.kind);
    const std::size_t stated = std::max({row.widths.size(), row.heights.size(), row.gaps.size() + 1});
    ASSERT_EQ(found.size(), stated);
    bool agrees = true;
    // 0.01 pt: within the pixel at any scale we draw, and far inside what a source rounds its figures to.
    auto expectNear = [&](double actual, double expected, const std::string& what) {
      EXPECT_NEAR(actual, expected, 0.01) << what;
      agrees = agrees && std::abs(actual - expected) <= 0.01;
    };
    for (std::size_t i = 0; i < row.widths.size(); ++i)
      expectNear(found[i]->frame.width(), row.widths[i], "width #" + std::to_string(i));
    for (std::size_t i = 0; i < row.heights.size(); ++i)
      expectNear(found[i]->frame.height(), row.heights[i], "height #" + std::to_string(i));
    for (std::size_t i = 0; i < row.gaps.size(); ++i)
      expectNear(found[i + 1]->frame.y() - found[i]->frame.maxY(), row.gaps[i], "gap #" + std::to_string(i));
    agreeing += agrees ? 1 : 0;
  }
  EXPECT_EQ(agreeing, static_cast<int>(rows.size()));
}

}  // namespace
}  // namespace platform::ui
