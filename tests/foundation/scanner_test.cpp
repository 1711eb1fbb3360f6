#include "platform/foundation/scanner.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

TEST(ScanHexLongLong, ReadsPrefixDigitsAndSaturates) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* text;
    std::optional<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"G1", std::nullopt},
      {"x12", std::nullopt},
      {"-1", std::nullopt},
      {"0", 0},
      {"0x1F", 0x1F},
      {"0X1f", 0x1F},
      {"0x", 0},  // the prefix without digits: the "0" alone is read
      {"0xG", 0},
      {"00x12", 0},  // a second prefix is just a stop
      {"12 34", 0x12},
      {"12x", 0x12},
      {" \t\n1A", 0x1A},  // default skip set: white space and newlines
      {"\xE3\x80\x80"
       "FF",
       0xFF},                          // U+3000 IDEOGRAPHIC SPACE is white space too
      {"\xEF\xBC\xA6", std::nullopt},  // U+FF26 FULLWIDTH F is no hex digit
      {"FFFFFFFFFFFFFFFF", kMax},
      {"0x7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFF},
      {"10000000000000000", kMax},   // seventeen digits
      {"000000000000000000001", 1},  // leading zeros do not overflow
      {"1FFFFFFFFFFFFFFFFZ", kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanHexLongLong(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace platform
