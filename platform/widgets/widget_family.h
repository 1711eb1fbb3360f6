#pragma once

#include <optional>
#include <string_view>

namespace platform::widgets {

// The sizes a widget can be shown in.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

std::string_view familyName(WidgetFamily family);
// Accepts "systemSmall" and the short form "small" (likewise for the others).
std::optional<WidgetFamily> familyFromName(std::string_view name);

}  // namespace platform::widgets
