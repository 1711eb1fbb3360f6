#include "platform/ui/appearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/foundation/hex.h"
#include "platform/foundation/unicode.h"

namespace platform::ui {
namespace {

// StandBy at night: the red everything is drawn in.
constexpr Color kNightRed = Color::sRGB(1, 0, 0);
// Tinted home screens came with system 18, StandBy with 17.
constexpr OperatingSystemVersion kFirstTinted{18, 0, 0};
constexpr OperatingSystemVersion kFirstStandBy{17, 0, 0};

using Kind = Appearance::Kind;
using Mode = WidgetRenderingMode;

// The platform names the colour scheme of light and dark only; tinted and StandBy sit on dark backdrops, so
// they are dark. The container background is the widget's own on a plain home screen; the system removes it
// wherever it draws its own backdrop.
constexpr std::array kTraits{
    AppearanceTraits{.kind = Kind::light,
                     .name = "light",
                     .takesTint = false,
                     .firstSystem = std::nullopt,
                     .colorScheme = ColorScheme::light,
                     .renderingMode = Mode::fullColor,
                     .monochrome = Color::white(),
                     .showsWidgetContainerBackground = true,
                     .standBy = false},
    AppearanceTraits{.kind = Kind::dark,
                     .name = "dark",
                     .takesTint = false,
                     .firstSystem = std::nullopt,
                     .colorScheme = ColorScheme::dark,
                     .renderingMode = Mode::fullColor,
                     .monochrome = Color::white(),
                     .showsWidgetContainerBackground = true,
                     .standBy = false},
    AppearanceTraits{.kind = Kind::tinted,
                     .name = "tinted",
                     .takesTint = true,
                     .firstSystem = kFirstTinted,
                     .colorScheme = ColorScheme::dark,
                     .renderingMode = Mode::accented,
                     .monochrome = Color::white(),
                     .showsWidgetContainerBackground = false,
                     .standBy = false},
    AppearanceTraits{.kind = Kind::standby,
                     .name = "standby",
                     .takesTint = false,
                     .firstSystem = kFirstStandBy,
                     .colorScheme = ColorScheme::dark,
                     .renderingMode = Mode::fullColor,
                     .monochrome = Color::white(),
                     .showsWidgetContainerBackground = false,
                     .standBy = true},
    AppearanceTraits{.kind = Kind::standbyNight,
                     .name = "standby-night",
                     .takesTint = false,
                     .firstSystem = kFirstStandBy,
                     .colorScheme = ColorScheme::dark,
                     .renderingMode = Mode::vibrant,
                     .monochrome = kNightRed,
                     .showsWidgetContainerBackground = false,
                     .standBy = true},
};

std::optional<Color> hexColor(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6) return std::nullopt;
  unsigned value = 0;
  for (char c : hex) {
    const auto digit = hexDigitValue(c);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  return Color::sRGB(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0);
}

// Rounding, not truncating, brings a component made from a byte back to that byte even if the
// product lands just below it: 0.4 gives 102, written as 66.
int channel(double component) { return static_cast<int>(std::lround(component * 255)); }

// Hue (0..6, in sixths of a turn), saturation and brightness of an opaque colour.
struct Hsb {
  double hue = 0;
  double saturation = 0;
  double brightness = 0;
};

Hsb hsbOf(const Color& color) {
  const double high = std::max({color.red, color.green, color.blue});
  const double low = std::min({color.red, color.green, color.blue});
  const double range = high - low;
  // Black has no brightness to divide by, so its saturation is set to 0. Greys leave on the next
  // line with hue 0, before the divisions by `range`.
  Hsb out{0, high > 0 ? range / high : 0, high};
  if (range <= 0) return out;
  if (high == color.red) {
    // Red tones with more blue than green come out negative; adding 6 and taking the remainder
    // wraps them into 0..6. Red 1, green 0, blue 0.5 gives -0.5, then 5.5.
    out.hue = std::fmod((color.green - color.blue) / range + 6, 6);
  } else if (high == color.green) {
    out.hue = (color.blue - color.red) / range + 2;
  } else {
    out.hue = (color.red - color.green) / range + 4;
  }
  return out;
}

// Inverse of `hsbOf`. For 3366FF, hue 3.75, saturation 0.8 and brightness 1 give chroma 0.8,
// `second` 0.2 and `low` 0.2; sector 3 then yields 0.2, 0.4 and 1 again.
Color colorOf(const Hsb& hsb) {
  const double chroma = hsb.brightness * hsb.saturation;
  const double second = chroma * (1 - std::fabs(std::fmod(hsb.hue, 2) - 1));
  const double low = hsb.brightness - chroma;
  // The remainder keeps a hue of exactly 6 inside the six rows, as the first sector. A negative
  // hue would index outside them.
  const int sector = static_cast<int>(std::floor(hsb.hue)) % 6;
  const double rgb[6][3] = {{chroma, second, 0}, {second, chroma, 0}, {0, chroma, second},
                            {0, second, chroma}, {second, 0, chroma}, {chroma, 0, second}};
  return Color::sRGB(rgb[sector][0] + low, rgb[sector][1] + low, rgb[sector][2] + low);
}

}  // namespace

// A row per kind, in the enum's order, so that a kind added without its row stops the build rather than
// drawing as light.
constexpr bool rowsFollowKinds() {
  for (std::size_t i = 0; i < kTraits.size(); ++i)
    if (static_cast<std::size_t>(kTraits[i].kind) != i) return false;
  return kTraits.size() == static_cast<std::size_t>(Kind::standbyNight) + 1;
}
static_assert(rowsFollowKinds(), "kTraits needs one row per Appearance::Kind, in order");

const AppearanceTraits& traitsOf(const Appearance& appearance) {
  return kTraits[static_cast<std::size_t>(appearance.kind)];
}

std::optional<Appearance> appearanceNamed(std::string_view name) {
  const std::string lowered = asciiLowercase(name);
  std::string_view text = lowered;
  std::optional<std::string_view> tint;
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    tint = text.substr(colon + 1);
    text = text.substr(0, colon);
  }
  for (const auto& traits : kTraits) {
    if (traits.name != text) continue;
    if (!tint) return Appearance{traits.kind, std::nullopt};
    if (!traits.takesTint) return std::nullopt;
    auto color = hexColor(*tint);
    if (!color) return std::nullopt;
    return Appearance{traits.kind, color};
  }
  return std::nullopt;
}

std::string appearanceName(const Appearance& appearance) {
  std::string name(traitsOf(appearance).name);
  if (appearance.tint) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", channel(appearance.tint->red),
                  channel(appearance.tint->green), channel(appearance.tint->blue));
    name += ':';
    name += hex;
  }
  return name;
}

std::string_view appearanceNames() {
  static const std::string names = [] {
    std::string out;
    for (const auto& traits : kTraits) {
      if (!out.empty()) out += ", ";
      out += traits.name;
      if (traits.takesTint) out += "[:RRGGBB]";
    }
    return out;
  }();
  return names;
}

std::string_view renderingModeName(WidgetRenderingMode mode) {
  switch (mode) {
    case WidgetRenderingMode::accented:
      return "accented";
    case WidgetRenderingMode::vibrant:
      return "vibrant";
    case WidgetRenderingMode::fullColor:
      break;
  }
  return "fullColor";
}

std::string_view accentedRenderingModeName(WidgetAccentedRenderingMode mode) {
  switch (mode) {
    case WidgetAccentedRenderingMode::accented:
      return "accented";
    case WidgetAccentedRenderingMode::accentedDesaturated:
      return "accentedDesaturated";
    case WidgetAccentedRenderingMode::fullColor:
      return "fullColor";
    case WidgetAccentedRenderingMode::desaturated:
      break;
  }
  return "desaturated";
}

// A warm amber: the system's own default tint is not published, and a hue far from the app's green keeps a
// widget drawn in it from passing for the untinted one.
Color defaultTint() { return Color::sRGB(0xD9 / 255.0, 0xA4 / 255.0, 0x41 / 255.0); }

TintedColors tintedColors(const Appearance& appearance) {
  // With 3366FF (saturation 0.8) the backdrop gets saturation 0.44 at brightness 0.2, the default
  // group 0.096 and the accent group 0.4, both at full brightness.
  const Hsb tint = hsbOf(appearance.tint.value_or(defaultTint()));
  // A dark material under near-white templates, every one in the tint's hue: the default group is white
  // touched by the hue, the accent group carries more of it, so the two stay apart on the backdrop.
  return TintedColors{colorOf({tint.hue, tint.saturation * 0.55, 0.2}),
                      colorOf({tint.hue, tint.saturation * 0.12, 1}),
                      colorOf({tint.hue, tint.saturation * 0.5, 1})};
}

Color nightRed() { return kNightRed; }

}  // namespace platform::ui
