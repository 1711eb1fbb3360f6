#include "platform/ui/string_format.h"

#include <array>
#include <limits>

#include "platform/foundation/localization.h"

namespace platform::ui {
namespace {

// Longest first, so that "lld" is not read as "l" and a stray "ld".
constexpr std::array<std::string_view, 10> kConversions = {"lld", "lli", "llu", "ld", "li",
                                                           "lu",  "d",   "i",   "u",  "@"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The token starting at `at` (a '%').
FormatToken tokenAt(std::string_view format, std::size_t at) {
  FormatToken token;
  std::size_t next = at + 1;
  const auto rest = [&] { return format.substr(next); };
  const auto finish = [&](FormatToken::Kind kind) {
    token.kind = kind;
    token.text = format.substr(at, next - at);
    return token;
  };
  if (rest().starts_with("%")) {
    ++next;
    return finish(FormatToken::Kind::percent);
  }
  if (rest().starts_with("arg")) {
    next += 3;
    return finish(FormatToken::Kind::argPlaceholder);
  }
  std::size_t digits = next;
  while (digits < format.size() && isDigit(format[digits])) ++digits;
  if (digits > next && digits < format.size() && format[digits] == '$' && digits - next <= 4) {
    token.position = std::stoi(std::string(format.substr(next, digits - next)));
    next = digits + 1;
  }
  if (rest().starts_with("#@")) {
    const std::size_t close = format.find('@', next + 2);
    if (close != std::string_view::npos && close > next + 2) {
      token.name = format.substr(next + 2, close - next - 2);
      next = close + 1;
      return finish(FormatToken::Kind::substitution);
    }
  }
  for (std::string_view conversion : kConversions) {
    if (rest().starts_with(conversion)) {
      token.conversion = conversion;
      next += conversion.size();
      return finish(FormatToken::Kind::argument);
    }
  }
  // Not a specifier this formatter knows: the percent sign stands as typed.
  token = {};
  next = at + 1;
  return finish(FormatToken::Kind::literal);
}

// Digits of `digitsLocale` for a number beyond `long long`: the ASCII digits, each written in the locale.
std::string transliterated(const std::string& ascii, const std::string& digitsLocale) {
  std::array<std::string, 10> digits;
  for (int d = 0; d < 10; ++d) digits[d] = localizedInteger(d, digitsLocale);
  std::string out;
  for (char c : ascii) out += isDigit(c) ? digits[c - '0'] : std::string(1, c);
  return out;
}

std::string written(const ConvertedArgument& value, const std::string& digitsLocale) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
  if (value.isUnsigned && value.unsignedValue > kLargest) {
    const std::string ascii = std::to_string(value.unsignedValue);
    return digitsLocale.empty() ? ascii : transliterated(ascii, digitsLocale);
  }
  const long long number = value.isUnsigned ? static_cast<long long>(value.unsignedValue) : value.signedValue;
  return digitsLocale.empty() ? std::to_string(number) : localizedInteger(number, digitsLocale);
}

}  // namespace

std::vector<FormatToken> formatTokens(std::string_view format) {
  std::vector<FormatToken> tokens;
  std::size_t start = 0;
  while (start < format.size()) {
    const std::size_t percent = format.find('%', start);
    if (percent != start) {
      const std::size_t end = percent == std::string_view::npos ? format.size() : percent;
      FormatToken literal;
      literal.text = format.substr(start, end - start);
      tokens.push_back(literal);
      start = end;
      continue;
    }
    tokens.push_back(tokenAt(format, percent));
    start += tokens.back().text.size();
  }
  return tokens;
}

ConvertedArgument convertArgument(std::int64_t value, std::string_view conversion) {
  const bool wide = conversion.starts_with('l') || conversion == "@";
  const bool isUnsigned = conversion.ends_with('u');
  ConvertedArgument out;
  out.isUnsigned = isUnsigned;
  if (isUnsigned) {
    out.unsignedValue = wide ? static_cast<std::uint64_t>(value) : static_cast<std::uint32_t>(value);
  } else {
    out.signedValue = wide ? value : static_cast<std::int32_t>(value);
  }
  return out;
}

std::string formatString(std::string_view format, std::span<const std::int64_t> arguments,
                         const std::string& digitsLocale) {
  std::string out;
  std::size_t next = 0;  // sequential specifiers take the arguments in order
  for (const FormatToken& token : formatTokens(format)) {
    switch (token.kind) {
      case FormatToken::Kind::percent:
        out += '%';
        break;
      case FormatToken::Kind::argument: {
        const std::size_t index = token.position > 0 ? static_cast<std::size_t>(token.position - 1) : next++;
        if (index >= arguments.size()) {
          out += token.text;
          break;
        }
        out += written(convertArgument(arguments[index], token.conversion), digitsLocale);
        break;
      }
      case FormatToken::Kind::substitution:
        if (token.position == 0) ++next;  // it takes an argument all the same
        out += token.text;
        break;
      default:
        out += token.text;
    }
  }
  return out;
}

}  // namespace platform::ui
