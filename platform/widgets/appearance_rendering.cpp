#include "platform/widgets/appearance_rendering.h"

#include <algorithm>

namespace platform::widgets {
namespace {

using ui::Appearance;

// StandBy shows a Live Activity's lock-screen view twice its size across the landscape screen.
constexpr double kStandByActivityMagnification = 2;

ui::PresentationRendering baseRendering(const Appearance& appearance) {
  ui::PresentationRendering rendering;
  rendering.appearance = appearance;
  if (appearance.kind == Appearance::Kind::standbyNight) {
    rendering.mode = ui::WidgetRenderingMode::vibrant;
    rendering.monochrome = ui::nightRed();
  }
  return rendering;
}

}  // namespace

bool isStandBy(const Appearance& appearance) {
  return appearance.kind == Appearance::Kind::standby || appearance.kind == Appearance::Kind::standbyNight;
}

double standByMagnification(const DeviceProfile& device) {
  const double shortSide = std::min(device.screen.width, device.screen.height);
  const double longSide = std::max(device.screen.width, device.screen.height);
  const double margin = device.contentMargin;
  const ui::Size small = device.small;
  if (small.width <= 0 || small.height <= 0) return 1;
  return std::min((shortSide - 2 * margin) / small.height, (longSide - 3 * margin) / (2 * small.width));
}

ui::PresentationRendering widgetRendering(const Appearance& appearance, const DeviceProfile& device) {
  ui::PresentationRendering rendering = baseRendering(appearance);
  rendering.mode = ui::widgetRenderingModeOf(appearance);
  if (appearance.kind == Appearance::Kind::tinted) {
    const ui::TintedColors colors = ui::tintedColors(appearance);
    rendering.backdrop = colors.backdrop;
    rendering.defaultGroup = colors.defaultGroup;
    rendering.accentGroup = colors.accentGroup;
  }
  if (isStandBy(appearance)) {
    rendering.backdrop = ui::Color::black();
    rendering.magnification = standByMagnification(device);
  }
  return rendering;
}

bool standByShows(ActivityPresentation presentation) {
  return presentation == ActivityPresentation::lockScreen || presentation == ActivityPresentation::minimal;
}

ui::PresentationRendering activityRendering(const Appearance& appearance, ActivityPresentation presentation) {
  // A tinted home screen leaves the lock screen and the island as they are: the tint is the home screen's.
  ui::PresentationRendering rendering = baseRendering(appearance);
  if (presentation == ActivityPresentation::lockScreen && isStandBy(appearance)) {
    rendering.backdrop = ui::Color::black();
    rendering.magnification = kStandByActivityMagnification;
  }
  return rendering;
}

}  // namespace platform::widgets
