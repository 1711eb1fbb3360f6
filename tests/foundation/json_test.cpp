/*
 * Checks parseJson, which takes a whole text or returns an error message, and jsonInt64, which
 * turns a parsed value into a 64-bit integer or nothing. The first is tested mainly at its nesting
 * bound, the second at the ends of the integer range.
 */
#include "platform/foundation/json.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

// Gives depth arrays inside one another, the innermost empty: nested(2) is "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJson, TheWholeTextAndNoDeeperThanTheBound) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* failure;  // a part of the error; null when the text parses
  };
  // Objects and arrays count towards the same bound, so an object around nested(63) is exactly 64
  // levels deep. The s suffix keeps the text after a NUL; as a plain literal, the "[]" case would
  // end there and parse.
  const Case cases[] = {
      {"[1, {\"a\": null}]", nullptr},
      {" {} \n\t", nullptr},
      {"[]\0junk"s, "NUL byte at offset 2"},
      {"{\"a\":\"x\0y\"}"s, "NUL byte"},
      {"[] []", "not JSON"},
      {"[] x", "not JSON"},
      {"", "not JSON"},
      {"[1e999]", "not JSON"},
      {nested(64), nullptr},
      {nested(65), "nested deeper than 64 levels"},
      {"{\"a\":" + nested(63) + "}", nullptr},
      {"{\"a\":" + nested(64) + "}", "nested deeper"},
      // Brackets inside strings are text, escaped quotes included.
      {"[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]", nullptr},
      // Nesting far past the bound is refused before the parser builds anything.
      {std::string(1 << 20, '['), "nested deeper"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseJson(c.text);
    // One case is a mebibyte of brackets, so failure messages show only the first 40 characters.
    const std::string shown = c.text.substr(0, 40);
    if (!c.failure) {
      EXPECT_TRUE(parsed) << shown << ": " << parsed.error();
      continue;
    }
    ASSERT_FALSE(parsed) << shown;
    EXPECT_NE(parsed.error().find(c.failure), std::string::npos) << shown << ": " << parsed.error();
  }
  EXPECT_TRUE(parseJson(nested(3), JsonLimits{.maxDepth = 3}));
  EXPECT_FALSE(parseJson(nested(4), JsonLimits{.maxDepth = 3}));
}

TEST(JsonInt64, IntegralNumbersInRangeWhateverTheirSpelling) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // Doubles cannot tell the limits from their neighbours: 9223372036854775807 rounds to 2^63,
  // which is out of range, and -9223372036854775809 rounds to -2^63, which would fit. The first
  // must therefore be kept as an integer, and the second refused despite its rounded value.
  const Case cases[] = {
      {"12", 12},
      {"12.0", 12},
      {"1e2", 100},
      {"-0.0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9.2e18", 9200000000000000000},
      {"1.5", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"9.3e18", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1e300", std::nullopt},
      {"\"12\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(jsonInt64(Json::parse(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace platform
