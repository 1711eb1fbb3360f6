#include "platform/widgets/in_place.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/layout.h"
#include "platform/ui/layout_placement.h"
#include "platform/ui/shape.h"
#include "platform/widgets/appearance_rendering.h"

namespace platform::widgets {
namespace {

using namespace platform::ui;

constexpr std::string_view kPlace = "presentation";

// Home-screen icons are 60 points on a 393-point screen, and the icon grid scales with the widgets.
double iconSizeFor(const DeviceProfile& device) { return std::round(device.small.width * 60 / 158); }

// Our own wallpaper: a diagonal gradient, light or dark as the home screen is; StandBy shows on black.
View wallpaper(const Appearance& appearance) {
  const AppearanceTraits& traits = traitsOf(appearance);
  if (traits.standBy) return colorView(Color::black());
  if (traits.colorScheme == ColorScheme::light) {
    return LinearGradient({Color::sRGB(0.56, 0.74, 0.96), Color::sRGB(0.96, 0.78, 0.86)},
                          UnitPoint::topLeading, UnitPoint::bottomTrailing);
  }
  return LinearGradient({Color::sRGB(0.10, 0.12, 0.26), Color::sRGB(0.27, 0.10, 0.24)}, UnitPoint::topLeading,
                        UnitPoint::bottomTrailing);
}

// `view` in a frame of `size` with its top leading corner at `origin` of a top-leading ZStack.
View at(const View& view, Point origin, Size size) {
  return view.frame(size.width, size.height).padding(EdgeInsets{origin.y, origin.x, 0, 0});
}

View iconPlace(double size) { return RoundedRectangle(size * 0.225).fill(Color::sRGB(1, 1, 1, 0.35)); }

// The place a picture goes: a clear frame found again by its identity after layout.
View placeFor(Size size) {
  return colorView(Color::clear()).frame(size.width, size.height).id(std::string(kPlace));
}

// Laid out on the device's pixel grid, the grid its pictures were rounded to, so a picture placed at a
// place of the scene keeps its pixels.
LayoutResult scene(std::vector<View> layers, Size size, const std::optional<LayoutDirection>& direction,
                   const DeviceProfile& device) {
  EnvironmentValues environment;
  environment.layoutDirection = direction;
  environment.displayScale = device.scale;
  return layout(ZStack(Alignment::topLeading, std::move(layers)), size, environment);
}

LayoutResult withPicture(LayoutResult laidOut, const LayoutResult& picture,
                         const std::optional<ShapeGeometry>& clip = std::nullopt) {
  placeInto(laidOut, kPlace, picture, clip);
  laidOut.link = picture.link;
  return laidOut;
}

ShapeGeometry continuousCorners(double radius) {
  return ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, radius, RoundedCornerStyle::continuous};
}

// The camera lens at the trailing end of the sensor housing, a housing's height across at `housingTop`.
View cameraLens(const ActivityGeometry& geometry, double screenWidth, double housingTop) {
  const double housingRight = (screenWidth + geometry.cameraWidth) / 2;
  const double lens = geometry.cameraHeight * 0.34;
  const Point centre{housingRight - geometry.cameraHeight / 2, housingTop + geometry.cameraHeight / 2};
  View glass = ZStack({Circle().fill(Color::sRGB(0.07, 0.07, 0.12)),
                       Circle().fill(Color::sRGB(0.13, 0.16, 0.30)).padding(lens * 0.25)});
  return at(glass, {centre.x - lens / 2, centre.y - lens / 2}, {lens, lens});
}

}  // namespace

LayoutResult widgetInPlace(const LayoutResult& widget, WidgetFamily family, const DeviceProfile& device,
                           const Appearance& appearance) {
  const double icon = iconSizeFor(device);
  const double gridWidth = device.medium.width;
  const double left = (device.screen.width - gridWidth) / 2;
  const double column = gridWidth / 4;
  const double top = 16;
  const double widgetTop = top + icon + 24;
  std::vector<View> layers{wallpaper(appearance)};
  for (int k = 0; k < 4; ++k)
    layers.push_back(at(iconPlace(icon), {left + column * k + (column - icon) / 2, top}, {icon, icon}));
  if (family == WidgetFamily::systemSmall) {
    // A small widget takes half a row of two: the other half holds four icons.
    const double rowHeight = widget.size.height / 2;
    for (int row = 0; row < 2; ++row) {
      for (int k = 2; k < 4; ++k) {
        layers.push_back(at(
            iconPlace(icon),
            {left + column * k + (column - icon) / 2, widgetTop + rowHeight * row + (rowHeight - icon) / 2},
            {icon, icon}));
      }
    }
  }
  layers.push_back(at(placeFor(widget.size), {left, widgetTop}, widget.size));
  const Size size{device.screen.width, widgetTop + widget.size.height + 16};
  return withPicture(scene(std::move(layers), size, std::nullopt, device), widget,
                     continuousCorners(kWidgetCornerRadius));
}

LayoutResult lockScreenInPlace(const LayoutResult& card, const DeviceProfile& device,
                               const Appearance& appearance) {
  if (isStandBy(appearance)) {
    // StandBy runs with the phone on its side and charging: the magnified card sits on the landscape screen's
    // black, and nothing of the lock screen's furniture is shown.
    const double margin = 24;
    const Size size{std::max(device.screen.height, card.size.width + 2 * margin),
                    card.size.height + 2 * margin};
    std::vector<View> layers{wallpaper(appearance)};
    layers.push_back(at(placeFor(card.size), {(size.width - card.size.width) / 2, margin}, card.size));
    return withPicture(scene(std::move(layers), size, std::nullopt, device), card,
                       continuousCorners(kLockScreenCardCornerRadius * card.rendering.magnification));
  }
  const bool buttons = device.hasFaceId;
  const double below = buttons ? kLockScreenCardBottom : 24;
  const double above = 24;
  const Size size{device.screen.width, above + card.size.height + below};
  std::vector<View> layers{wallpaper(appearance)};
  if (buttons) {
    // The flashlight and camera buttons, 50 points across, and the home indicator at the bottom edge.
    const double button = 50;
    const double buttonTop = size.height - 34 - button;
    const View place = Circle().fill(Color::sRGB(0, 0, 0, 0.3));
    layers.push_back(at(place, {46, buttonTop}, {button, button}));
    layers.push_back(at(place, {size.width - 46 - button, buttonTop}, {button, button}));
    layers.push_back(
        at(Capsule().fill(Color::white()), {(size.width - 134) / 2, size.height - 13}, {134, 5}));
  }
  layers.push_back(at(placeFor(card.size), {(size.width - card.size.width) / 2, above}, card.size));
  return withPicture(scene(std::move(layers), size, std::nullopt, device), card,
                     continuousCorners(kLockScreenCardCornerRadius));
}

LayoutResult islandInPlace(const LayoutResult& island, const DeviceProfile& device,
                           const Appearance& appearance) {
  const Size size{device.screen.width, kIslandTop * 2 + island.size.height};
  std::vector<View> layers{wallpaper(appearance)};
  layers.push_back(
      at(placeFor(island.size), {(size.width - island.size.width) / 2, kIslandTop}, island.size));
  layers.push_back(cameraLens(device.activity, size.width, kIslandTop));
  // The housing is hardware: it stays where it is in a right-to-left language.
  return withPicture(scene(std::move(layers), size, LayoutDirection::leftToRight, device), island);
}

LayoutResult minimalInPlace(const LayoutResult& minimal, const DeviceProfile& device,
                            const Appearance& appearance) {
  const ActivityGeometry& geometry = device.activity;
  const Size size{device.screen.width, kIslandTop * 2 + std::max(geometry.cameraHeight, minimal.size.height)};
  const double housingLeft = (size.width - geometry.cameraWidth) / 2;
  std::vector<View> layers{wallpaper(appearance)};
  layers.push_back(at(Capsule().fill(Color::black()), {housingLeft, kIslandTop},
                      {geometry.cameraWidth, geometry.cameraHeight}));
  layers.push_back(cameraLens(geometry, size.width, kIslandTop));
  layers.push_back(at(placeFor(minimal.size),
                      {housingLeft + geometry.cameraWidth + kDetachedMinimalGap, kIslandTop}, minimal.size));
  return withPicture(scene(std::move(layers), size, LayoutDirection::leftToRight, device), minimal);
}

}  // namespace platform::widgets
