#include "platform/ui/appearance.h"

#include <array>
#include <cstdio>

#include "platform/foundation/unicode.h"

namespace platform::ui {
namespace {

struct NamedKind {
  std::string_view name;
  Appearance::Kind kind;
};
constexpr std::array kKinds{
    NamedKind{"light", Appearance::Kind::light},
    NamedKind{"dark", Appearance::Kind::dark},
    NamedKind{"tinted", Appearance::Kind::tinted},
    NamedKind{"standby", Appearance::Kind::standby},
    NamedKind{"standby-night", Appearance::Kind::standbyNight},
};

std::optional<Color> hexColor(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6) return std::nullopt;
  unsigned value = 0;
  for (char c : hex) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return Color::sRGB(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0);
}

int channel(double component) { return static_cast<int>(component * 255 + 0.5); }

}  // namespace

std::optional<Appearance> appearanceNamed(std::string_view name) {
  const std::string lowered = asciiLowercase(name);
  std::string_view text = lowered;
  std::string_view tint;
  if (auto colon = text.find(':'); colon != std::string_view::npos) {
    tint = text.substr(colon + 1);
    text = text.substr(0, colon);
    if (text != "tinted") return std::nullopt;
  }
  for (const auto& named : kKinds) {
    if (named.name != text) continue;
    Appearance appearance{named.kind, std::nullopt};
    if (lowered.find(':') != std::string::npos) {
      appearance.tint = hexColor(tint);
      if (!appearance.tint) return std::nullopt;
    }
    return appearance;
  }
  return std::nullopt;
}

std::string appearanceName(const Appearance& appearance) {
  std::string name;
  for (const auto& named : kKinds)
    if (named.kind == appearance.kind) name = named.name;
  if (appearance.tint) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", channel(appearance.tint->red),
                  channel(appearance.tint->green), channel(appearance.tint->blue));
    name += ':';
    name += hex;
  }
  return name;
}

std::string_view appearanceNames() { return "light, dark, tinted[:RRGGBB], standby, standby-night"; }

ColorScheme colorSchemeOf(const Appearance& appearance) {
  return appearance.kind == Appearance::Kind::light ? ColorScheme::light : ColorScheme::dark;
}

WidgetRenderingMode widgetRenderingModeOf(const Appearance& appearance) {
  switch (appearance.kind) {
    case Appearance::Kind::tinted:
      return WidgetRenderingMode::accented;
    case Appearance::Kind::standbyNight:
      return WidgetRenderingMode::vibrant;
    default:
      return WidgetRenderingMode::fullColor;
  }
}

bool showsWidgetContainerBackgroundIn(const Appearance& appearance) {
  return appearance.kind == Appearance::Kind::light || appearance.kind == Appearance::Kind::dark;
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

}  // namespace platform::ui
