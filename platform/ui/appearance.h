#pragma once

// How the phone shows a presentation: the home screen's appearance (light, dark, tinted with a hue) or
// StandBy (by day, and at night in monochrome red). What each one is, is one row of traits;
// views read what follows from it in their environment: the colour scheme, the widget rendering mode and
// whether the container background is shown.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/color.h"
#include "platform/ui/system_version.h"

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

// What an appearance is: every rule about appearances reads its row, so a new appearance is a new row.
struct AppearanceTraits {
  Appearance::Kind kind;
  std::string_view name;  // as `appearanceNamed` reads it
  bool takesTint;         // the name may end in ":RRGGBB", the hue of the tint
  // The first system that has it, the one it is drawn for when no version is given; none: every system.
  std::optional<OperatingSystemVersion> firstSystem;
  ColorScheme colorScheme;
  // A widget's. A Live Activity's too, except that accented stays full colour: the tint is the home
  // screen's, the lock screen and the island keep their colours.
  WidgetRenderingMode renderingMode;
  Color monochrome;  // vibrant: the colour every colour becomes, as bright as it was
  bool showsWidgetContainerBackground;
  // Shown by StandBy, the charging phone on its side: small widgets only, and of a Live Activity the
  // lock-screen view and the minimal form only; magnified, on black
  // (platform/widgets/appearance_rendering.h).
  bool standBy;
};

// The row of `appearance`'s kind (the rows, in the order help and errors list them, are in appearance.cpp).
const AppearanceTraits& traitsOf(const Appearance& appearance);

// "light", "dark", "tinted", "tinted:RRGGBB" (also "tinted:#RRGGBB"), "standby", "standby-night", in any
// case; none for anything else.
std::optional<Appearance> appearanceNamed(std::string_view name);
// The name `appearanceNamed` reads back ("tinted:3366FF" with a tint).
std::string appearanceName(const Appearance& appearance);
// Every name `appearanceNamed` takes, comma separated, for errors and help: "light, dark, tinted[:RRGGBB],
// ...".
std::string_view appearanceNames();

// The platform's `WidgetAccentedRenderingMode`: how a full-colour image is drawn in accented mode.
enum class WidgetAccentedRenderingMode { accented, desaturated, accentedDesaturated, fullColor };
// "accented", "desaturated", "accentedDesaturated" or "fullColor", as the layout dump names them.
std::string_view accentedRenderingModeName(WidgetAccentedRenderingMode mode);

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
