#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// One piece of a localized format string, as Foundation's `String(format:)` reads it.
struct FormatToken {
  enum class Kind {
    literal,         // text shown as it stands (an unknown `%` sequence included)
    percent,         // "%%": one percent sign
    argument,        // "%lld", "%1$d", "%@": an argument written by `conversion`
    substitution,    // "%#@name@" or "%1$#@name@": a String Catalog substitution
    argPlaceholder,  // "%arg": a substitution variant's own argument
  };
  Kind kind = Kind::literal;
  std::string_view text;        // the token as typed
  int position = 0;             // the 1-based "N$", 0 when the token takes the next argument
  std::string_view conversion;  // "lld", "d", "@", ... for an argument
  std::string_view name;        // for a substitution
};

// The tokens of `format`, covering it in order.
std::vector<FormatToken> formatTokens(std::string_view format);

// `value` as the conversion reads it: `d`/`i` take the low 32 bits as signed, `u` as unsigned, `lu`/`llu`
// all 64 bits as unsigned (Foundation reads the argument's register, it does not convert).
struct ConvertedArgument {
  bool isUnsigned = false;
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
};
ConvertedArgument convertArgument(std::int64_t value, std::string_view conversion);

// `format` with its arguments written in, as `String(format:locale:)` does: each specifier takes its
// position's argument, or the next one; `%%` is a percent sign; numbers are written with the digits of
// `digitsLocale` (ASCII when empty). A specifier with no argument given, and anything unknown, stays as
// typed.
std::string formatString(std::string_view format, std::span<const std::int64_t> arguments,
                         const std::string& digitsLocale);

}  // namespace platform::ui
