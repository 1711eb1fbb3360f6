#pragma once

#include <string_view>

#include "platform/ui/color.h"

namespace theme {

// The sRGB colour that a hex text such as "#6EB773" names: RGB, RRGGBB or AARRGGBB by the length of the
// text without its non-alphanumeric ends; any other length gives an almost invisible near-black. Never fails.
platform::ui::Color colorFromHex(std::string_view hex);

}  // namespace theme
