#include "platform/foundation/scanner.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>

#include "platform/foundation/hex.h"

namespace platform {
namespace {

// The scanner's default skip set is white space and newlines; ICU's White_Space property is that set.
std::size_t skipWhiteSpace(std::string_view utf8) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(utf8.size());
  while (i < length) {
    int32_t next = i;
    UChar32 c = 0;
    // ICU's decoding macro narrows internally; the warning is about its body, not our values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
    U8_NEXT(utf8.data(), next, length, c);
#pragma GCC diagnostic pop
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    i = next;
  }
  return static_cast<std::size_t>(i);
}

}  // namespace

std::optional<std::uint64_t> scanHexLongLong(std::string_view utf8) {
  std::string_view rest = utf8.substr(skipWhiteSpace(utf8));
  // "0x" counts as a prefix only when a digit follows; otherwise the "0" alone is the number, as strtoull
  // reads it.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') && hexDigitValue(rest[2])) {
    rest.remove_prefix(2);
  }
  std::optional<std::uint64_t> value;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : rest) {
    auto digit = hexDigitValue(c);
    if (!digit) break;
    const std::uint64_t sofar = value.value_or(0);
    // Past sixteen significant digits the value sticks at the maximum; the digits are still consumed.
    value = sofar > (kMax >> 4) ? kMax : (sofar << 4) | *digit;
  }
  return value;
}

}  // namespace platform
