#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/codecs/decode_image.h"
#include "platform/drawing/renderer.h"
#include "platform/foundation/json.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "tests/support/golden.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using testing_support::TempDir;

std::uint32_t pixelAt(const codecs::DecodedImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

using testing_support::readFile;

View card() {
  return ZStack({
                    Color::sRGB(0.43, 0.72, 0.45),
                    VStack(HorizontalAlignment::leading, 4,
                           {Text("Your Streak")
                                .font(Font::custom("GothamSSm-Medium", 18))
                                .foregroundColor(Color::white()),
                            Circle().stroke(Color::white(), StrokeStyle{.lineWidth = 3}).frame(20, 20),
                            Capsule().fill(Color::white().withOpacity(0.15)).frame(28, 53)})
                        .padding(),
                })
      .widgetURL("zudovuzur://widgetTapped");
}

TEST(Renderer, DrawsRealTextAndShapesToPngAndDumpsLayout) {
  TempDir dir;
  LayoutResult result = layout(card(), {170, 170});
  ASSERT_TRUE(drawing::renderPng(result, dir / "card.png"));
  auto decoded = testing_support::readPng(dir / "card.png");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 510);
  EXPECT_EQ(decoded->height, 510);
  // A corner of the background: opaque green, premultiplied ARGB.
  EXPECT_EQ(pixelAt(*decoded, 2, 2), 0xFF6EB873u);

  Json dump = layoutDump(result);
  EXPECT_EQ(dump["size"], Json::array({170, 170}));
  EXPECT_EQ(dump["link"], "zudovuzur://widgetTapped");
  auto texts = ui_test::nodesOfKind(result, LayoutNodeKind::text);
  ASSERT_EQ(texts.size(), 1u);
  const auto& text = std::get<TextContent>(texts[0]->content);
  EXPECT_EQ(text.shown, "Your Streak");
  EXPECT_EQ(text.faceAsked, "GothamSSm-Medium");
  EXPECT_EQ(text.faceDrawn, "Inter-Medium");
  // 18-point Inter: one line is 18 × 1.21 high at 72 dpi, not 24 points (Pango's 96 dpi default).
  EXPECT_NEAR(texts[0]->frame.height(), 21.78, 0.2);
  EXPECT_NE(dump.dump().find("\"drawn\":\"Inter-Medium\""), std::string::npos);
  // One run in the bundle's face, nothing missing; the text was not cut, so no "source" beside it.
  EXPECT_NE(
      dump.dump().find(R"("missingGlyphs":0,"opacity":1.0,"runs":[{"font":{"drawn":"Inter-Medium","file":)"
                       R"("/usr/share/fonts/opentype/inter/Inter-Medium.otf"},"text":"Your Streak"}])"),
      std::string::npos)
      << dump.dump();
  EXPECT_EQ(dump.dump().find("\"source\""), std::string::npos);
}

TEST(Renderer, SvgUsesPxUnitsAndPdfIsReproducible) {
  TempDir dir;
  LayoutResult result = layout(card(), {170, 170});
  ASSERT_TRUE(drawing::renderSvg(result, dir / "card.svg"));
  std::string svg = readFile(dir / "card.svg");
  EXPECT_NE(svg.find("width=\"170px\""), std::string::npos) << svg.substr(0, 300);
  ASSERT_TRUE(drawing::renderPdf(result, dir / "a.pdf"));
  ASSERT_TRUE(drawing::renderPdf(result, dir / "b.pdf"));
  EXPECT_EQ(readFile(dir / "a.pdf"), readFile(dir / "b.pdf"));
  EXPECT_NE(readFile(dir / "a.pdf").find("20010101000000"), std::string::npos);
}

// A PNG is drawn and encoded in bands of rows; its pixels must be exactly those of the whole drawing, with
// text that crosses a band's edge drawn on both sides of it and images scaled to odd sizes.
TEST(Renderer, PngDrawnInBandsHoldsThePixelsOfTheWholeDrawing) {
  View picture =
      VStack(
          HorizontalAlignment::leading, 3,
          {
              Text("Åg").font(Font::custom("GothamSSm-Bold", 90)).foregroundColor(Color::white()),
              HStack(VerticalAlignment::center, 4,
                     {
                         Image("streak_icon_gray").resizable().frame(37, 37).clipShape(RoundedRectangle(5)),
                         Image("NovaluLogoSmall").resizable().frame(41, 29),
                         Circle().stroke(Color::white(), StrokeStyle{.lineWidth = 3}).frame(30, 30),
                     }),
          })
          .padding(7)
          .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
          .background(Color::sRGB(0.43, 0.72, 0.45));
  LayoutResult result = layout(picture, {170, 170});
  codecs::DecodedImage whole = drawing::renderPixels(result, 3);
  auto png = drawing::renderPngData(result, 3);
  ASSERT_TRUE(png);
  auto decoded = codecs::decodeImage(*png);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, 510);
  ASSERT_EQ(decoded->height, 510);
  EXPECT_TRUE(decoded->pixels == whole.pixels);

  // The 90-point line spans several bands (64 rows each at this width): every band it covers shows white.
  auto texts = ui_test::nodesOfKind(result, LayoutNodeKind::text);
  ASSERT_FALSE(texts.empty());
  const Rect line = texts[0]->frame;
  for (int top = static_cast<int>(line.y() * 3) / 64 * 64; top < line.maxY() * 3 - 64; top += 64) {
    bool white = false;
    for (int y = top; y < top + 64 && !white; ++y)
      for (int x = 0; x < decoded->width && !white; ++x) white = pixelAt(*decoded, x, y) == 0xFFFFFFFFu;
    EXPECT_TRUE(white) << "no glyph in the band from row " << top;
  }
}

// An opaque picture is written without an alpha channel; one with transparency keeps it, also when only its
// last bands show it. Either way the file holds the drawing's pixels.
TEST(Renderer, PngKeepsAnAlphaChannelOnlyForAPictureWithTransparency) {
  const Color green = Color::sRGB(0.43, 0.72, 0.45);
  struct Case {
    std::string name;
    View picture;
    bool alpha;
  };
  const Case cases[] = {
      {"opaque", View(green), false},
      {"rounded corners", RoundedRectangle(20).fill(green), true},
      {"clear below",
       View(green).frame(170, 150).frame(
           {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
       true},
  };
  for (const Case& c : cases) {
    LayoutResult result = layout(c.picture, {170, 170});
    auto png = drawing::renderPngData(result, 3);
    ASSERT_TRUE(png) << c.name;
    // The colour type, the last byte but four of the IHDR chunk: 6 is RGBA, 2 is RGB.
    ASSERT_GT(png->size(), 25u);
    EXPECT_EQ(static_cast<int>((*png)[25]), c.alpha ? 6 : 2) << c.name;
    auto decoded = codecs::decodeImage(*png);
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_TRUE(decoded->pixels == drawing::renderPixels(result, 3).pixels) << c.name;
  }
}

}  // namespace
}  // namespace platform::ui
