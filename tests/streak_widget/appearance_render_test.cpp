#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/drawing/renderer.h"
#include "platform/widgets/appearance_rendering.h"
#include "platform/widgets/in_place.h"
#include "tests/streak_widget/entry_view_support.h"
#include "theme/widget_colors.h"

namespace streak_widget {
namespace {

using platform::Json;
using platform::codecs::DecodedImage;
using platform::ui::Appearance;
using platform::ui::Color;
using platform::ui::ColorScheme;
using platform::widgets::WidgetFamily;
using platform::widgets::WidgetPresentation;
using streak::StreakDateModel;
using namespace streak_widget_test;

struct Rgb {
  int red = 0, green = 0, blue = 0;
};

Rgb rgbOf(const Color& color) {
  return {static_cast<int>(color.red * 255 + 0.5), static_cast<int>(color.green * 255 + 0.5),
          static_cast<int>(color.blue * 255 + 0.5)};
}

// Every picture here is opaque, so its premultiplied channels are its colours.
Rgb pixelAt(const DecodedImage& image, int x, int y) {
  const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
  return {static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
          static_cast<int>(pixel & 0xff)};
}

int distance(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// How many pixels are within `tolerance` of `color` in every channel.
int pixelsNear(const DecodedImage& image, const Rgb& color, int tolerance) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) count += distance(pixelAt(image, x, y), color) <= tolerance;
  }
  return count;
}

// How many pixels of `placed`, inside the `bare` picture's frame with its top leading corner at (`left`,
// `top`), differ from the bare picture's by more than `tolerance`; the `corner` square at each corner,
// where the home screen's mask cuts the picture, is left out.
int pixelsApart(const DecodedImage& placed, const DecodedImage& bare, int left, int top, int corner,
                int tolerance) {
  int count = 0;
  for (int y = 0; y < bare.height; ++y) {
    for (int x = 0; x < bare.width; ++x) {
      const bool inCorner =
          (x < corner || x >= bare.width - corner) && (y < corner || y >= bare.height - corner);
      if (!inCorner) count += distance(pixelAt(placed, left + x, top + y), pixelAt(bare, x, y)) > tolerance;
    }
  }
  return count;
}

class WidgetAppearances : public ::testing::Test {
 protected:
  // Monday completed, Tuesday frozen, today still open: every mark of the strip and the badge is drawn.
  void SetUp() override { setDevice("2026-03-25T18:00", "Europe/Berlin", "en_GB"); }
  void TearDown() override { platform::setDeviceSettings({}); }

  static platform::ui::LayoutResult laidOut(const std::string& appearance, WidgetFamily family) {
    const StreakEntry entry{
        at("2026-03-25T18:00"),
        2,
        {StreakDateModel{at("2026-03-23T20:00"), false}, StreakDateModel{at("2026-03-24T20:00"), true}}};
    WidgetPresentation presentation;
    presentation.family = family;
    presentation.systemVersion = {18, 0, 0};
    presentation.appearance = *platform::ui::appearanceNamed(appearance);
    return platform::widgets::layoutWidgetContent(dayStreakWidgetContent(entry), presentation);
  }
};

// The container's green is removed and everything is drawn in the tint's hue: not one pixel of the green
// is left, whatever the tint, while the backdrop and the templates are drawn.
TEST_F(WidgetAppearances, TintedPicturesHoldNoPixelOfTheContainerGreen) {
  const Rgb green = rgbOf(theme::widgetBackgroundColor(ColorScheme::light));
  for (const char* appearance : {"tinted", "tinted:3366FF", "tinted:E0409A"}) {
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
      SCOPED_TRACE(std::string(appearance) + " " +
                   (family == WidgetFamily::systemSmall ? "small" : "medium"));
      const auto result = laidOut(appearance, family);
      const DecodedImage picture = platform::drawing::renderPixels(result, 2);
      EXPECT_EQ(pixelsNear(picture, green, 24), 0);
      const auto colors = platform::ui::tintedColors(*platform::ui::appearanceNamed(appearance));
      EXPECT_LE(distance(pixelAt(picture, 0, 0), rgbOf(colors.backdrop)), 1);
      EXPECT_GT(pixelsNear(picture, rgbOf(colors.defaultGroup), 2), 100) << "the title in the default group";
      EXPECT_GT(pixelsNear(picture, rgbOf(colors.accentGroup), 2), 100) << "the count in the accent group";
    }
  }
}

// The flame is an accented, desaturated image: tinted, it is painted in the accent group's colour, so each of
// its pixels lies between the backdrop and the accent colour, never towards the default group's.
TEST_F(WidgetAppearances, TheTintedFlameIsPaintedInTheAccentGroup) {
  for (const char* appearance : {"tinted:3366FF", "tinted:E0409A"}) {
    SCOPED_TRACE(appearance);
    const auto result = laidOut(appearance, WidgetFamily::systemSmall);
    const auto flames = nodes(platform::ui::layoutDump(result), [](const Json& n) {
      return n.value("accentedRenderingMode", "") == "accentedDesaturated";
    });
    ASSERT_EQ(flames.size(), 1u);
    const Json& frame = flames[0]["frame"];
    const double scale = 2;
    const DecodedImage picture = platform::drawing::renderPixels(result, scale);
    const auto colors = platform::ui::tintedColors(*platform::ui::appearanceNamed(appearance));
    const Rgb backdrop = rgbOf(colors.backdrop), accent = rgbOf(colors.accentGroup),
              other = rgbOf(colors.defaultGroup);
    // The flame's strongest pixel: the one farthest from the backdrop.
    Rgb strongest = backdrop;
    for (int y = static_cast<int>(frame[1].get<double>() * scale);
         y < static_cast<int>((frame[1].get<double>() + frame[3].get<double>()) * scale); ++y) {
      for (int x = static_cast<int>(frame[0].get<double>() * scale);
           x < static_cast<int>((frame[0].get<double>() + frame[2].get<double>()) * scale); ++x) {
        if (distance(pixelAt(picture, x, y), backdrop) > distance(strongest, backdrop))
          strongest = pixelAt(picture, x, y);
      }
    }
    ASSERT_GT(distance(strongest, backdrop), 40) << "the flame is drawn";
    // Where along the way from the backdrop to `to` the pixel lies, and how far off that way it is.
    auto offTheWay = [&](const Rgb& to) {
      const double d[3] = {double(to.red - backdrop.red), double(to.green - backdrop.green),
                           double(to.blue - backdrop.blue)};
      const double p[3] = {double(strongest.red - backdrop.red), double(strongest.green - backdrop.green),
                           double(strongest.blue - backdrop.blue)};
      const double t = (d[0] * p[0] + d[1] * p[1] + d[2] * p[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      double off = 0;
      for (int i = 0; i < 3; ++i) off = std::max(off, std::abs(p[i] - t * d[i]));
      return off;
    };
    EXPECT_LE(offTheWay(accent), 3) << "towards the accent colour";
    EXPECT_GT(offTheWay(other), 10) << "not towards the default group's";
  }
}

// StandBy draws the small widget magnified on black without its green; at night in red alone.
TEST_F(WidgetAppearances, StandByIsMagnifiedOnBlackAndRedAtNight) {
  const Rgb green = rgbOf(theme::widgetBackgroundColor(ColorScheme::light));
  const double magnification =
      platform::widgets::standByMagnification(platform::widgets::defaultDeviceProfile());
  EXPECT_NEAR(magnification, (393 - 2 * 16) / 158.0, 1e-9);
  for (const char* appearance : {"standby", "standby-night"}) {
    SCOPED_TRACE(appearance);
    const auto result = laidOut(appearance, WidgetFamily::systemSmall);
    EXPECT_NEAR(result.size.width, 158 * magnification, 1e-9);
    const DecodedImage picture = platform::drawing::renderPixels(result, 1);
    EXPECT_EQ(picture.width, std::lround(158 * magnification));
    EXPECT_EQ(distance(pixelAt(picture, 0, 0), {}), 0);
    EXPECT_EQ(pixelsNear(picture, green, 24), 0);
  }
  const DecodedImage night =
      platform::drawing::renderPixels(laidOut("standby-night", WidgetFamily::systemSmall), 2);
  int greenOrBlue = 0, brightRed = 0;
  for (int y = 0; y < night.height; ++y) {
    for (int x = 0; x < night.width; ++x) {
      const Rgb pixel = pixelAt(night, x, y);
      greenOrBlue += pixel.green != 0 || pixel.blue != 0;
      brightRed += pixel.red > 200;
    }
  }
  EXPECT_EQ(greenOrBlue, 0);
  EXPECT_GT(brightRed, 1000) << "the texts and marks are drawn";
}

// On the home screen the widget keeps the rendering it is drawn with bare: inside its masked frame every
// pixel is the bare picture's (its backdrop, templates, night red and StandBy magnification), the tinted one
// keeps no pixel of the green, and the scene around it keeps its own colours.
TEST_F(WidgetAppearances, InPlaceWidgetsAreDrawnAsTheirBarePictures) {
  const Rgb green = rgbOf(theme::widgetBackgroundColor(ColorScheme::light));
  const auto device = platform::widgets::defaultDeviceProfile();
  // At the device's scale, the grid the scene and the picture are both rounded to.
  const double scale = 3;
  // The small widget's grid place (in_place.cpp): the grid centred, below a row of icons; 27.5 points is
  // 82.5 pixels, on the pixel grid 83.
  const double left = (device.screen.width - device.medium.width) / 2, top = 100;
  // Continuous corners bend over about 1.53 radii along each edge: the mask's reach.
  const int masked = static_cast<int>(std::ceil(platform::widgets::kWidgetCornerRadius * 1.53 * scale));
  for (const char* appearance : {"light", "tinted:3366FF", "standby", "standby-night"}) {
    SCOPED_TRACE(appearance);
    const auto bare = laidOut(appearance, WidgetFamily::systemSmall);
    const auto placed = platform::widgets::widgetInPlace(bare, WidgetFamily::systemSmall, device,
                                                         *platform::ui::appearanceNamed(appearance));
    const DecodedImage barePicture = platform::drawing::renderPixels(bare, scale);
    const DecodedImage placedPicture = platform::drawing::renderPixels(placed, scale);
    EXPECT_EQ(pixelsApart(placedPicture, barePicture, static_cast<int>(std::lround(left * scale)),
                          static_cast<int>(std::lround(top * scale)), masked, 2),
              0);
    if (std::string(appearance) != "light") {
      EXPECT_EQ(pixelsNear(placedPicture, green, 24), 0);
    }
    if (std::string(appearance) == "standby-night") {
      int greenOrBlue = 0;
      for (int y = 0; y < barePicture.height; ++y) {
        for (int x = 0; x < barePicture.width; ++x) {
          const Rgb pixel =
              pixelAt(placedPicture, static_cast<int>(left * scale) + x, static_cast<int>(top * scale) + y);
          greenOrBlue += pixel.green != 0 || pixel.blue != 0;
        }
      }
      EXPECT_EQ(greenOrBlue, 0) << "red alone, to the mask's edge";
    }
    // The dump names the picture's rendering where it is placed; the scene keeps full colour.
    const Json dump = platform::ui::layoutDump(placed);
    EXPECT_EQ(dump["renderingMode"], "fullColor");
    const auto pictures = nodes(dump, [](const Json& n) { return n.contains("rendering"); });
    EXPECT_EQ(pictures.size(), 1u);
    if (pictures.empty()) continue;
    EXPECT_EQ(pictures[0]["rendering"]["appearance"], appearance);
    EXPECT_EQ(pictures[0]["rendering"]["renderingMode"], platform::ui::layoutDump(bare)["renderingMode"]);
  }
  // At night the scene is drawn in its own colours: the icon places above the widget stay grey.
  const auto night = platform::widgets::widgetInPlace(laidOut("standby-night", WidgetFamily::systemSmall),
                                                      WidgetFamily::systemSmall, device,
                                                      *platform::ui::appearanceNamed("standby-night"));
  const Rgb icon = pixelAt(platform::drawing::renderPixels(night, scale),
                           static_cast<int>((left + 40) * scale), static_cast<int>(40 * scale));
  EXPECT_GT(icon.green, 40);
  EXPECT_EQ(icon.green, icon.red);
}

// The dump names the appearance and the mode; the container background is there but empty where the
// system removes it; the count and the flames carry their marks; dark mode deepens the green.
TEST_F(WidgetAppearances, DumpNamesTheAppearanceAndTheBackgroundFollowsIt) {
  struct Case {
    const char* appearance;
    const char* renderingMode;
    std::optional<std::string> background;  // none: removed
  };
  const Case cases[] = {
      {"light", "fullColor", "#6EB773FF"},         {"dark", "fullColor", "#3F7D46FF"},
      {"tinted:3366FF", "accented", std::nullopt}, {"standby", "fullColor", std::nullopt},
      {"standby-night", "vibrant", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appearance);
    const Json dump = platform::ui::layoutDump(laidOut(c.appearance, WidgetFamily::systemSmall));
    EXPECT_EQ(dump["appearance"], c.appearance);
    EXPECT_EQ(dump["renderingMode"], c.renderingMode);
    const auto containers = nodes(dump, [](const Json& n) { return n["kind"] == "containerBackground"; });
    ASSERT_EQ(containers.size(), 1u);
    if (c.background) {
      ASSERT_EQ(containers[0]["children"].size(), 2u);
      EXPECT_EQ(containers[0]["children"][0]["fill"], *c.background);
    } else {
      EXPECT_EQ(containers[0]["children"].size(), 1u);
    }
    EXPECT_EQ(nodes(dump, [](const Json& n) { return n.value("accentable", false); }).size(), 1u);
    EXPECT_EQ(
        nodes(dump,
              [](const Json& n) { return n.value("accentedRenderingMode", "") == "accentedDesaturated"; })
            .size(),
        1u);
  }
}

}  // namespace
}  // namespace streak_widget
