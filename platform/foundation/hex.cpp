#include "platform/foundation/hex.h"

namespace platform {

std::optional<unsigned> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

void appendHexByte(std::string& out, unsigned char byte, HexLetters letters) {
  const char* digits = letters == HexLetters::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

std::string hexString(std::string_view bytes, HexLetters letters) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) appendHexByte(out, static_cast<unsigned char>(c), letters);
  return out;
}

}  // namespace platform
