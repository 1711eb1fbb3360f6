#include "platform/foundation/json.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// How deeply arrays and objects nest in `text`, counted up to one past `limit`. Brackets inside strings do
// not count; text that is not JSON gives some depth and is refused by the parser after it.
std::size_t nestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<std::int64_t> jsonInt64(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    // Whole values written as reals: 12.0 and 1e2 are 12 and 100. The bounds are open: 2^63 is the first
    // double past INT64_MAX, and -2^63 is also what -9223372036854775809 (out of range) rounds to.
    const double d = value.get<double>();
    if (std::trunc(d) != d || !(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> jsonNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

Result<Json, std::string> parseJson(std::string_view text, JsonLimits limits) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return Failure{"not JSON: a NUL byte at offset " + std::to_string(nul)};
  }
  if (nestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    return Failure{"JSON nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
  }
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    return Failure{"not JSON (at byte " + std::to_string(error.byte) + ")"};
  } catch (const Json::exception&) {
    return Failure{std::string("not JSON: a number out of range")};  // 1e999: the one other refusal
  }
}

}  // namespace platform
