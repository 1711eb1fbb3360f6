#pragma once

#include "platform/ui/appearance.h"
#include "platform/ui/color.h"

namespace theme {

// The streak widget's container background: the brand green, deeper in the dark colour scheme (an asset
// colour with a dark variant), so white text keeps its contrast against a dark home screen.
platform::ui::Color widgetBackgroundColor(platform::ui::ColorScheme scheme);

}  // namespace theme
