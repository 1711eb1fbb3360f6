#pragma once

namespace platform::ui {

// An sRGB colour: components and opacity as doubles from 0 to 1, kept apart (not premultiplied).
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double opacity = 1;

  static constexpr Color sRGB(double red, double green, double blue, double opacity = 1) {
    return Color{red, green, blue, opacity};
  }
  static constexpr Color white() { return Color{1, 1, 1, 1}; }
  static constexpr Color black() { return Color{0, 0, 0, 1}; }
  static constexpr Color clear() { return Color{0, 0, 0, 0}; }
  // The platform's red (the system red of light mode, #FF3B30).
  static constexpr Color platformRed() { return Color{1, 59.0 / 255, 48.0 / 255, 1}; }
  // The platform's red as dark mode shows it (#FF453A).
  static constexpr Color platformRedDark() { return Color{1, 69.0 / 255, 58.0 / 255, 1}; }

  // The platform's `opacity(_:)`: the same colour with its opacity multiplied by `factor`.
  constexpr Color withOpacity(double factor) const { return Color{red, green, blue, opacity * factor}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform::ui
