#include "theme/color_from_hex.h"

#include <cstdint>
#include <string>

#include "platform/foundation/scanner.h"
#include "platform/foundation/unicode.h"

namespace theme {

platform::ui::Color colorFromHex(std::string_view hex) {
  const std::string trimmed = platform::trimmingNonAlphanumerics(hex);
  // The scanner's success is not consulted: a text that does not start with a number reads as 0.
  const std::uint64_t v = platform::scanHexLongLong(trimmed).value_or(0);

  // The length of the trimmed text picks the form, not the number of digits the scan read.
  std::uint64_t a = 1;
  std::uint64_t r = 1;
  std::uint64_t g = 1;
  std::uint64_t b = 0;
  switch (platform::graphemeCount(trimmed)) {
    case 3:
      a = 255;
      r = (v >> 8) * 17;
      g = ((v >> 4) & 0xF) * 17;
      b = (v & 0xF) * 17;
      break;
    case 6:
      a = 255;
      r = v >> 16;
      g = (v >> 8) & 0xFF;
      b = v & 0xFF;
      break;
    case 8:
      // Alpha first: AARRGGBB.
      a = v >> 24;
      r = (v >> 16) & 0xFF;
      g = (v >> 8) & 0xFF;
      b = v & 0xFF;
      break;
    default:
      break;
  }
  return platform::ui::Color::sRGB(static_cast<double>(r) / 255.0, static_cast<double>(g) / 255.0,
                                   static_cast<double>(b) / 255.0, static_cast<double>(a) / 255.0);
}

}  // namespace theme
