#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The URL text as `URL(string:)` makes it for apps built for iOS 17 and later, before it is parsed: every
// component holding a character RFC 3986 does not allow there (a space, a raw non-ASCII letter, a "%" not
// followed by two hex digits) is percent-encoded whole, byte by byte of its UTF-8; the others are kept as
// written. None when the text has no valid scheme, a port that is not digits, or an invalid host name.
std::optional<std::string> encodingInvalidURLCharacters(std::string_view text);

}  // namespace platform
