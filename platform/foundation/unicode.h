#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Removes from both ends every code point that is not a Unicode letter, mark or number (the platform's
// alphanumerics set); inner characters stay. Invalid UTF-8 is treated as non-alphanumeric.
std::string trimmingNonAlphanumerics(std::string_view utf8);

// The number of code points; invalid bytes count one each.
std::size_t codePointCount(std::string_view utf8);

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);

// Whether `text` is well-formed UTF-8 (RFC 3629: no overlong forms, surrogates or code points past U+10FFFF),
// the rule every JSON writer and reader applies to text.
bool isValidUtf8(std::string_view text);

// The first user-perceived character, whole; empty for empty text.
std::string firstGrapheme(std::string_view utf8);

// Whether a paragraph that starts with `utf8` runs right to left by the Unicode bidi algorithm: its first
// strong character is Hebrew, Arabic or another right-to-left letter.
bool startsRightToLeft(std::string_view utf8);

// Whether a character draws a glyph of its own; controls and default-ignorable characters (joiners,
// variation selectors, bidi marks) do not, so no font needs to carry them.
bool drawsGlyph(char32_t c);

// Whether a character shows as colour emoji by default (Emoji_Presentation, skin tones and flag letters
// included) or asks for it (the emoji variation selector U+FE0F).
bool asksForEmoji(char32_t c);

}  // namespace platform
