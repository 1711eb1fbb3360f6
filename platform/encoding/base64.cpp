#include "platform/encoding/base64.h"

#include <glib.h>

#include <cctype>
#include <memory>

namespace platform::encoding {

std::string base64(std::string_view bytes) {
  const std::unique_ptr<gchar, decltype(&g_free)> text(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), g_free);
  return text.get();
}

std::string base64Url(std::string_view bytes) {
  std::string out = base64(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::optional<std::string> fromBase64Url(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string standard(text);
  for (char& c : standard) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (!std::isalnum(static_cast<unsigned char>(c)))
      return std::nullopt;  // GLib's decoder would skip any other character
  }
  standard.append((4 - standard.size() % 4) % 4, '=');
  gsize length = 0;
  const std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(standard.c_str(), &length), g_free);
  std::string out = length ? std::string(reinterpret_cast<const char*>(bytes.get()), length) : std::string();
  // The decoder ignores the bits after the last byte: a text whose spare bits are set is not the encoding.
  if (base64Url(out) != text) return std::nullopt;
  return out;
}

}  // namespace platform::encoding
