#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::encoding {

// RFC 4648's standard alphabet with padding, as `data:` URLs carry it.
std::string base64(std::string_view bytes);

// RFC 4648's URL-safe alphabet without padding, as signed URLs and JWTs carry it.
std::string base64Url(std::string_view bytes);
// The bytes `text` encodes in that form; none for any character outside the alphabet, padding, a length no
// encoding has, or bits left over that are not zero, so that each byte string has one text.
std::optional<std::string> fromBase64Url(std::string_view text);

}  // namespace platform::encoding
