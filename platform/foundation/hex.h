#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Upper case where a format asks for it (percent-encoding, NSUUID); lower case for digests and data.
enum class HexLetters { lower, upper };

// The value of one hex digit, of either case; none for any other character.
std::optional<unsigned> hexDigitValue(char c);

// `byte` as two hex digits, appended to `out`.
void appendHexByte(std::string& out, unsigned char byte, HexLetters letters);

// Each byte of `bytes` as two hex digits.
std::string hexString(std::string_view bytes, HexLetters letters);

}  // namespace platform
