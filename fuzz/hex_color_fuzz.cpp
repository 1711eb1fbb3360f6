// Feeds arbitrary text to colorFromHex, which never fails: every component must be a number from 0 to 1.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "theme/color_from_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto color = theme::colorFromHex({reinterpret_cast<const char*>(data), size});
  for (double component : {color.red, color.green, color.blue, color.opacity}) {
    if (!(component >= 0 && component <= 1)) std::abort();
  }
  return 0;
}
