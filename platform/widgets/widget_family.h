#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::widgets {

// The sizes a widget can be shown in.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

std::string_view familyName(WidgetFamily family);
// Accepts "systemSmall" and the short form "small" (likewise for the others).
std::optional<WidgetFamily> familyFromName(std::string_view name);
// Every name familyFromName accepts, short forms first, as a list for people: "small, medium, ... or
// systemExtraLarge".
std::string familySpellings();

}  // namespace platform::widgets
