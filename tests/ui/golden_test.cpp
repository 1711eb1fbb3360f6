#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/renderer.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "tests/support/temp_dir.h"

namespace platform::ui {
namespace {

std::filesystem::path goldenPath(const std::string& name) {
  return std::filesystem::path(COMPANION_SOURCE_DIR) / "tests" / "golden" / "ui" / (name + ".png");
}

// Compares decoded pixels, not bytes: at most 1 % of pixels may differ by more than 16 in any channel
// (antialiasing and font rasteriser versions move edges slightly). UPDATE_GOLDEN=1 rewrites the files.
void expectMatchesGolden(const LayoutResult& result, const std::string& name) {
  codecs::DecodedImage pixels = renderPixels(result, 2);
  if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(goldenPath(name).parent_path());
    ASSERT_TRUE(writePng(pixels, goldenPath(name)));
    return;
  }
  auto golden = readPng(goldenPath(name));
  ASSERT_TRUE(golden) << "missing golden " << goldenPath(name) << " (run with UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden->width, pixels.width);
  ASSERT_EQ(golden->height, pixels.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
      int a = static_cast<int>((pixels.pixels[i] >> shift) & 0xFF);
      int b = static_cast<int>((golden->pixels[i] >> shift) & 0xFF);
      if (std::abs(a - b) > 16) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, pixels.pixels.size() / 100) << name << ": " << differing << " pixels differ";
  if (differing > pixels.pixels.size() / 100) {
    writePng(pixels, std::filesystem::temp_directory_path() / (name + ".actual.png"));
  }
}

TEST(Golden, ShapesStrokesTrimGradientClip) {
  Color mint = Color::sRGB(57 / 255.0, 209 / 255.0, 186 / 255.0);
  Color track = Color::sRGB(237 / 255.0, 238 / 255.0, 239 / 255.0);
  View scene = ZStack({
      LinearGradient(Gradient{Color::sRGB(0.44, 0.42, 0.47), Color::sRGB(0.06, 0.07, 0.05)}, UnitPoint::top,
                     UnitPoint::bottom),
      VStack(HorizontalAlignment::center, 12, {
          HStack(VerticalAlignment::center, 12, {
              ZStack({Circle().stroke(track, 3),
                      Circle().trim(0, 0.25).stroke(mint, StrokeStyle{.lineWidth = 3, .lineCap = LineCap::round})
                          .rotationEffect(Angle::degrees(-90))})
                  .padding(1.5).frame(21, 21),
              ZStack(Alignment::center, {Capsule().fill(Color::white().withOpacity(0.15)),
                                         Capsule().stroke(Color::white(), 2)})
                  .frame(28, 53),
              View(Color::sRGB(1, 0.23, 0.19)).frame(40, 40).clipShape(RoundedRectangle(12)),
              Rectangle().fill(Color::white()).frame(8, 1).opacity(0.5),
          }),
          ZStack(Alignment::leading, {RoundedRectangle(100).fill(track),
                                      RoundedRectangle(100).fill(mint).frame(60, std::nullopt)})
              .frame(std::nullopt, 10),
      }).padding(16),
  });
  expectMatchesGolden(layout(scene, {170, 120}), "shapes");
}

TEST(Golden, TextWithSubstitutedFacesWrapAndTruncation) {
  View scene = ZStack({
      View(Color::sRGB(0.43, 0.72, 0.45)),
      VStack(HorizontalAlignment::leading, std::nullopt, {
          Text("Your Streak").font(Font::custom("GothamSSm-Medium", 18)),
          Text("%lld Days", 12).font(Font::custom("GothamSSm-Bold", 24)),
          Text::verbatim("A very long book title that does not fit on one line")
              .font(Font::custom("GothamSSm-Book", 12)).lineLimit(1),
          Text::verbatim("Sentinel stands in as Roboto Slab").font(Font::custom("SentinelSSm-Semibold", 14)),
      }).foregroundColor(Color::white()).frame({.maxWidth = infinity, .alignment = Alignment::leading}).padding(16),
  });
  expectMatchesGolden(layout(scene, {250, 150}), "text");
}

TEST(Golden, BundleAssetsFittedAndClipped) {
  auto icon = [](const std::string& name, double side, double radius) {
    return Image(name).resizable().aspectRatio(std::nullopt, ContentMode::fit).frame(side, side).clipShape(
        RoundedRectangle(radius));
  };
  View scene = HStack(VerticalAlignment::center, 8, {
      icon("NovaluLogoSmall", 32, 4), icon("streak_icon", 36, 0), icon("streak_icon_gray", 26, 0),
      icon("streak_icon_freeze", 26, 0),
  }).padding(8).background(Color::sRGB(0.43, 0.72, 0.45));
  expectMatchesGolden(layout(scene, {170, 60}), "assets");
}

}  // namespace
}  // namespace platform::ui
