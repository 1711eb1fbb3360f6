/*
 * Draws small scenes and compares their pixels with stored pictures. Each test builds a view, lays
 * it out in a fixed proposed size with the twoX() environment, and hands the result to
 * expectMatchesGolden with the name of its picture. Any change to a scene's sizes, colours or
 * order of modifiers therefore changes what is compared.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include "platform/drawing/renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"

namespace platform::ui {
namespace {

// The framework's goldens are laid out for and drawn at 2 pixels per point (laid out for 3, their edges
// would sit on thirds of a point and blend at 2).
EnvironmentValues twoX() {
  EnvironmentValues env;
  env.displayScale = 2;
  return env;
}

// The scale passed here has to equal displayScale in twoX(). The qualified call reaches the
// support function of the same name, which takes pixels instead of a layout.
void expectMatchesGolden(const LayoutResult& result, const std::string& name) {
  testing_support::expectMatchesGolden(drawing::renderPixels(result, 2), "ui", name);
}

TEST(Golden, ShapesStrokesTrimGradientClip) {
  // Components run from 0 to 1, and the divisor must stay floating point: 57 / 255.0 is about
  // 0.22, while 57 / 255 would be 0.
  Color mint = Color::sRGB(57 / 255.0, 209 / 255.0, 186 / 255.0);
  Color track = Color::sRGB(237 / 255.0, 238 / 255.0, 239 / 255.0);
  // Children of a ZStack are drawn back to front, so the gradient comes first. The ring's padding
  // of 1.5 is half its 3-point stroke: the circle shrinks to 18 points and the stroke's outer edge
  // reaches exactly the 21-point frame.
  View scene = ZStack({
      LinearGradient(Gradient{Color::sRGB(0.44, 0.42, 0.47), Color::sRGB(0.06, 0.07, 0.05)}, UnitPoint::top,
                     UnitPoint::bottom),
      VStack(HorizontalAlignment::center, 12,
             {
                 HStack(VerticalAlignment::center, 12,
                        {
                            ZStack({Circle().stroke(track, 3),
                                    Circle()
                                        .trim(0, 0.25)
                                        .stroke(mint, StrokeStyle{.lineWidth = 3, .lineCap = LineCap::round})
                                        .rotationEffect(Angle::degrees(-90))})
                                .padding(1.5)
                                .frame(21, 21),
                            ZStack(Alignment::center, {Capsule().fill(Color::white().withOpacity(0.15)),
                                                       Capsule().stroke(Color::white(), 2)})
                                .frame(28, 53),
                            View(Color::sRGB(1, 0.23, 0.19)).frame(40, 40).clipShape(RoundedRectangle(12)),
                            Rectangle().fill(Color::white()).frame(8, 1).opacity(0.5),
                        }),
                 ZStack(Alignment::leading, {RoundedRectangle(100).fill(track),
                                             RoundedRectangle(100).fill(mint).frame(60, std::nullopt)})
                     .frame(std::nullopt, 10),
             })
          .padding(16),
  });
  expectMatchesGolden(layout(scene, {170, 120}, twoX()), "shapes");
}

TEST(Golden, TextWithSubstitutedFacesWrapAndTruncation) {
  // The stretching frame comes before the padding, so the column fills 250 - 2 * 16 = 218 points,
  // which is too narrow for the long title on its single line. The faces are asked for by their
  // substituted names, so a change to the substitution table shows up in this picture as well.
  View scene = ZStack({
      View(Color::sRGB(0.43, 0.72, 0.45)),
      VStack(HorizontalAlignment::leading, std::nullopt,
             {
                 Text("Your Streak").font(Font::custom("GothamSSm-Medium", 18)),
                 Text("%lld Days", 12).font(Font::custom("GothamSSm-Bold", 24)),
                 Text::verbatim("A very long book title that does not fit on one line")
                     .font(Font::custom("GothamSSm-Book", 12))
                     .lineLimit(1),
                 Text::verbatim("Sentinel stands in as Roboto Slab")
                     .font(Font::custom("SentinelSSm-Semibold", 14)),
             })
          .foregroundColor(Color::white())
          .frame({.maxWidth = infinity, .alignment = Alignment::leading})
          .padding(16),
  });
  expectMatchesGolden(layout(scene, {250, 150}, twoX()), "text");
}

TEST(Golden, BundleAssetsFittedAndClipped) {
  // Clipping follows the frame, so the corners are cut from the square of the given side, not from
  // the fitted picture inside it. A radius of 0 leaves the square's corners sharp.
  auto icon = [](const std::string& name, double side, double radius) {
    return Image(name)
        .resizable()
        .aspectRatio(std::nullopt, ContentMode::fit)
        .frame(side, side)
        .clipShape(RoundedRectangle(radius));
  };
  // The icons take 32 + 36 + 26 + 26 = 120 points, the gaps 24 and the padding 16: 160 in all,
  // within the 170 proposed. The background is applied after the padding so that it covers the
  // margin too.
  View scene = HStack(VerticalAlignment::center, 8,
                      {
                          icon("NovaluLogoSmall", 32, 4),
                          icon("streak_icon", 36, 0),
                          icon("streak_icon_gray", 26, 0),
                          icon("streak_icon_freeze", 26, 0),
                      })
                   .padding(8)
                   .background(Color::sRGB(0.43, 0.72, 0.45));
  expectMatchesGolden(layout(scene, {170, 60}, twoX()), "assets");
}

}  // namespace
}  // namespace platform::ui
