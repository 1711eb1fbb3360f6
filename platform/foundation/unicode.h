#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Removes from both ends every code point that is not a Unicode letter, mark or number (the platform's
// alphanumerics set); inner characters stay. Invalid UTF-8 is treated as non-alphanumeric.
std::string trimmingNonAlphanumerics(std::string_view utf8);

// A-Z to a-z and nothing else: for names, schemes, flags and media types, never for people's text (which
// no locale-free rule lower-cases).
std::string asciiLowercase(std::string_view text);

// The number of code points; invalid bytes count one each.
std::size_t codePointCount(std::string_view utf8);

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);

// Whether `text` is well-formed UTF-8 (RFC 3629: no overlong forms, surrogates or code points past U+10FFFF),
// the rule every JSON writer and reader applies to text.
bool isValidUtf8(std::string_view text);

// `text` with every control character (C0, DEL, C1) written as an escape (\x1B, \u009B) and every byte of
// ill-formed UTF-8 as \xNN, so that outside text printed to a terminal cannot move the cursor, recolour the
// screen or break one line into two. Everything else stays as it is.
std::string escapingControlCharacters(std::string_view text);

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

// A user-perceived character (extended grapheme cluster) of a UTF-8 text: its bytes, and the ISO 15924 code
// of the script of its first letter or mark with one ("Taml"); "Zyyy" when it has none (digits, spaces,
// punctuation, emoji), "Zinh" for a lone mark.
struct GraphemeCluster {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view script;      // static storage
  std::string_view scriptName;  // Unicode's long name of the script ("Tamil", "Canadian_Aboriginal")
};
std::vector<GraphemeCluster> graphemeClusters(std::string_view utf8);

// The byte offsets at which a line may end by the Unicode line-breaking rules (UAX #14, with ICU's
// dictionaries for Thai, Lao, Khmer and Burmese, and its tailoring for `localeId`'s language): between two
// ideographs, after the space of a word, never inside "Day" or inside a cluster. The text's end is the last.
std::vector<std::size_t> lineBreakOpportunities(std::string_view utf8, const std::string& localeId);

}  // namespace platform
