#pragma once

#include <string>

namespace platform::ui {

// A font as views name it: a face by its PostScript name and a size in points. Resolving the face to a file
// happens when text is laid out.
struct Font {
  std::string faceName;
  double size = 17;

  // `Font.custom(name, size)`.
  static Font custom(std::string faceName, double size) { return Font{std::move(faceName), size}; }
  // The platform's body text style.
  static Font body() { return Font{"", 17}; }

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace platform::ui
