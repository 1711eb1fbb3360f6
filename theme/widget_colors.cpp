#include "theme/widget_colors.h"

#include "theme/color_from_hex.h"

namespace theme {

platform::ui::Color widgetBackgroundColor(platform::ui::ColorScheme scheme) {
  return colorFromHex(scheme == platform::ui::ColorScheme::dark ? "#3F7D46" : "#6EB773");
}

}  // namespace theme
