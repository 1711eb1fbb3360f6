#pragma once

// How the phone shows a presentation: the home screen's appearance (light, dark, tinted with a hue) or
// StandBy (by day, and at night in monochrome red). Views read what follows from it in their environment:
// the colour scheme, the widget rendering mode and whether the container background is shown.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/color.h"

namespace platform::ui {

// The platform's `ColorScheme`.
enum class ColorScheme { light, dark };

// The platform's `WidgetRenderingMode`: colours as drawn; split into an accent and a default group, each
// drawn as a template; or desaturated and monochrome.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

struct Appearance {
  enum class Kind { light, dark, tinted, standby, standbyNight };
  Kind kind = Kind::light;
  // The tint of a tinted home screen; none: the system's default tint.
  std::optional<Color> tint;

  friend bool operator==(const Appearance&, const Appearance&) = default;
};

// "light", "dark", "tinted", "tinted:RRGGBB" (also "tinted:#RRGGBB"), "standby", "standby-night", in any
// case; none for anything else.
std::optional<Appearance> appearanceNamed(std::string_view name);
// The name `appearanceNamed` reads back ("tinted:3366FF" with a tint).
std::string appearanceName(const Appearance& appearance);
// Every name `appearanceNamed` takes without a tint, comma separated, for errors and help.
std::string_view appearanceNames();

// The platform's `WidgetAccentedRenderingMode`: how a full-colour image is drawn in accented mode.
enum class WidgetAccentedRenderingMode { accented, desaturated, accentedDesaturated, fullColor };
// "accented", "desaturated", "accentedDesaturated" or "fullColor", as the layout dump names them.
std::string_view accentedRenderingModeName(WidgetAccentedRenderingMode mode);

// What a widget's environment says in each appearance.
ColorScheme colorSchemeOf(const Appearance& appearance);
WidgetRenderingMode widgetRenderingModeOf(const Appearance& appearance);
bool showsWidgetContainerBackgroundIn(const Appearance& appearance);
// "fullColor", "accented" or "vibrant", as the layout dump names them.
std::string_view renderingModeName(WidgetRenderingMode mode);

// The tint a tinted home screen uses when none is named.
Color defaultTint();
// The colours the system draws a tinted home screen's widget with, all in the tint's hue (inferred; see
// README.md, "Appearances"): the backdrop that replaces the container background, and the template colours
// of the default and the accent group.
struct TintedColors {
  Color backdrop;
  Color defaultGroup;
  Color accentGroup;
};
TintedColors tintedColors(const Appearance& appearance);
// StandBy at night: every colour becomes this red, as bright as the colour was.
Color nightRed();

}  // namespace platform::ui
