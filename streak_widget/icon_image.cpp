#include "streak_widget/icon_image.h"

#include "platform/ui/image.h"
#include "platform/ui/shape.h"

namespace streak_widget {

using namespace platform::ui;

View iconImage(const std::string& name, double side, double cornerRadius) {
  return Image(name)
      .resizable(EdgeInsets{}, ResizingMode::stretch)
      .aspectRatio(std::nullopt, ContentMode::fit)
      .frame(side, side, Alignment::center)
      .clipShape(RoundedRectangle(cornerRadius, RoundedCornerStyle::continuous));
}

View streakMark(const streak::StreakStatus& status, double side) {
  // On a tinted home screen the flame keeps its shape in the accent colour, as the streak count does.
  return iconImage(statusIconName(status), side, 0)
      .widgetAccentedRenderingMode(WidgetAccentedRenderingMode::accentedDesaturated);
}

std::string statusIconName(const streak::StreakStatus& status) {
  if (status.completed && status.freeze) return "streak_icon_freeze";
  if (status.completed) return "streak_icon";
  return "streak_icon_gray";
}

}  // namespace streak_widget
