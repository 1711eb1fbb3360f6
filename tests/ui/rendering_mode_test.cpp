#include <gtest/gtest.h>

#include "platform/drawing/renderer.h"
#include "platform/drawing/rendering_mode_paint.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/shape.h"

namespace platform::ui {
namespace {

constexpr Color kAccent = Color::sRGB(0, 0, 1);
constexpr Color kDefault = Color::sRGB(1, 1, 1);

// One opaque pixel of each primary, repainted by every rule: the template keeps the alpha, desaturation
// turns the luminance (Rec. 709: green 0.7152) into alpha, the monochrome shade into brightness.
TEST(RenderingModePaint, EachRuleOnPixelsAndColours) {
  struct Case {
    drawing::Repaint::Kind kind;
    Color paint;
    std::uint32_t source;  // premultiplied ARGB
    std::uint32_t expected;
  };
  const Case cases[] = {
      {drawing::Repaint::Kind::asDrawn, kAccent, 0xFF00FF00, 0xFF00FF00},
      {drawing::Repaint::Kind::solid, kAccent, 0xFF00FF00, 0xFF0000FF},
      {drawing::Repaint::Kind::solid, kAccent, 0x80008000, 0x80000080},  // half transparent stays half
      {drawing::Repaint::Kind::solid, kAccent, 0x00000000, 0x00000000},
      {drawing::Repaint::Kind::luminanceToAlpha, kDefault, 0xFF00FF00, 0xB6B6B6B6},  // 0.7152 × 255 = 182
      {drawing::Repaint::Kind::luminanceToAlpha, kDefault, 0xFF0000FF,
       0x12121212},  // blue: 0.0722 × 255 = 18
      {drawing::Repaint::Kind::luminanceToAlpha, kDefault, 0xFF000000, 0x00000000},  // black vanishes
      {drawing::Repaint::Kind::luminanceToShade, nightRed(), 0xFF00FF00, 0xFFB60000},
      {drawing::Repaint::Kind::luminanceToShade, nightRed(), 0xFFFFFFFF, 0xFFFF0000},
      {drawing::Repaint::Kind::luminanceToShade, nightRed(), 0x80808080, 0x80800000},
  };
  for (const Case& c : cases) {
    const codecs::DecodedImage image =
        drawing::repainted(codecs::DecodedImage{1, 1, {c.source}}, {c.kind, c.paint});
    EXPECT_EQ(image.pixels.at(0), c.expected) << std::hex << c.source << " kind " << static_cast<int>(c.kind);
  }
  const Color green = Color::sRGB(0, 1, 0, 0.5);
  EXPECT_EQ(drawing::repainted(green, {drawing::Repaint::Kind::solid, kAccent}), kAccent.withOpacity(0.5));
  EXPECT_NEAR(drawing::repainted(green, {drawing::Repaint::Kind::luminanceToAlpha, kDefault}).opacity,
              0.7152 * 0.5, 1e-12);
  EXPECT_EQ(drawing::repainted(green, {drawing::Repaint::Kind::luminanceToShade, nightRed()}),
            Color::sRGB(0.7152, 0, 0, 0.5));
}

// In the accented mode the same red draws white in the default group and in the accent colour under
// `widgetAccentable()`, the innermost mark deciding; an image follows its own mode; the backdrop is the
// system's and never repainted.
TEST(RenderingModePaint, AccentedGroupsFollowTheInnermostMark) {
  const View red = View(Color::sRGB(1, 0, 0));
  const auto pixels = std::make_shared<codecs::DecodedImage>(codecs::DecodedImage{1, 1, {0xFF00FF00}});
  const View view = HStack(VerticalAlignment::center, 0,
                           {red.frame(10, 10), red.frame(10, 10).widgetAccentable(),
                            red.frame(10, 10).widgetAccentable(false).widgetAccentable(),
                            Image(pixels).resizable().frame(10, 10).widgetAccentedRenderingMode(
                                WidgetAccentedRenderingMode::accented),
                            Image(pixels).resizable().frame(10, 10).widgetAccentedRenderingMode(
                                WidgetAccentedRenderingMode::fullColor),
                            View(Color::clear()).frame(10, 10)});
  LayoutResult result = layout(view, {60, 10});
  result.rendering.mode = WidgetRenderingMode::accented;
  result.rendering.defaultGroup = kDefault;
  result.rendering.accentGroup = kAccent;
  result.rendering.backdrop = Color::sRGB(0, 0, 0);
  const codecs::DecodedImage picture = drawing::renderPixels(result, 1);
  const std::uint32_t expected[] = {0xFFFFFFFF, 0xFF0000FF, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFF000000};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(picture.pixels.at(static_cast<std::size_t>(10 * k + 5 + 5 * 60)), expected[k]) << k;
}

}  // namespace
}  // namespace platform::ui
