#include "platform/drawing/code_points.h"

#include <fontconfig/fontconfig.h>

namespace platform::drawing {

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  const auto* cursor = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 c = 0;
    int length = FcUtf8ToUcs4(cursor, &c, left);
    if (length <= 0) break;
    out.push_back(c);
    cursor += length;
    left -= length;
  }
  return out;
}

}  // namespace platform::drawing
