#include "platform/widgets/appearance_rendering.h"

#include <algorithm>

namespace platform::widgets {
namespace {

using ui::Appearance;

// StandBy shows a Live Activity's lock-screen view twice its size across the landscape screen.
constexpr double kStandByActivityMagnification = 2;

// What every presentation shown in `appearance` shares; `mode` is the one it is drawn in.
ui::PresentationRendering baseRendering(const Appearance& appearance, ui::WidgetRenderingMode mode) {
  ui::PresentationRendering rendering;
  rendering.appearance = appearance;
  rendering.mode = mode;
  rendering.monochrome = ui::traitsOf(appearance).monochrome;
  return rendering;
}

}  // namespace

bool isStandBy(const Appearance& appearance) { return ui::traitsOf(appearance).standBy; }

Result<void, std::string> checkShown(const Appearance& appearance, WidgetFamily family,
                                     std::string_view spelled) {
  if (!isStandBy(appearance) || family == WidgetFamily::systemSmall) return {};
  return Failure{"StandBy shows small widgets only, not the family \"" + std::string(spelled) + "\""};
}

Result<void, std::string> checkShown(const Appearance& appearance, ActivityPresentation presentation) {
  if (!isStandBy(appearance) || presentation == ActivityPresentation::lockScreen ||
      presentation == ActivityPresentation::minimal)
    return {};
  return Failure{"StandBy shows a Live Activity as lock-screen or minimal only, not " +
                 std::string(presentationName(presentation))};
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
  ui::PresentationRendering rendering = baseRendering(appearance, ui::traitsOf(appearance).renderingMode);
  if (rendering.mode == ui::WidgetRenderingMode::accented) {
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

ui::PresentationRendering activityRendering(const Appearance& appearance, ActivityPresentation presentation) {
  // A tinted home screen leaves the lock screen and the island as they are: the tint is the home screen's.
  const ui::WidgetRenderingMode mode = ui::traitsOf(appearance).renderingMode;
  ui::PresentationRendering rendering = baseRendering(
      appearance, mode == ui::WidgetRenderingMode::accented ? ui::WidgetRenderingMode::fullColor : mode);
  if (presentation == ActivityPresentation::lockScreen && isStandBy(appearance)) {
    rendering.backdrop = ui::Color::black();
    rendering.magnification = kStandByActivityMagnification;
  }
  return rendering;
}

}  // namespace platform::widgets
