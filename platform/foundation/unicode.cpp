/*
 * Measures, splits, trims, escapes and classifies UTF-8 text, with ICU supplying the character
 * properties and boundary rules. Some functions convert to a UTF-16 string first and work with its
 * indices, while the others decode the bytes in place, so the offsets they return are byte offsets
 * into the caller's text. In-place splitting borrows a break iterator cached per thread and points
 * it at the new text for each call. ICU failures are not reported: callers get an empty, zero or
 * fallback result.
 */
#include "platform/foundation/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

namespace platform {
namespace {

bool isAlphanumeric(UChar32 c) {
  // Letters (L*), marks (M*) and numbers (N*), as the platform's alphanumerics set defines them.
  const int32_t mask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
  // U_GET_GC_MASK turns the character's one category into a single bit, so one AND tests all the
  // categories at once.
  return (U_GET_GC_MASK(c) & mask) != 0;
}

// The iterator keeps a reference to the text instead of a copy, so the caller's string must stay
// alive and unchanged while the iterator is used. Null when ICU cannot create one.
std::unique_ptr<icu::BreakIterator> graphemes(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return nullptr;
  it->setText(text);
  return it;
}

}  // namespace

// Indices count UTF-16 units, and moveIndex32 steps over whole code points, so a surrogate pair is
// never split. For "--a1!" start stops at 2 and end at 4, leaving "a1"; text without alphanumerics
// lets start reach end and gives an empty string.
std::string trimmingNonAlphanumerics(std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && !isAlphanumeric(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    int32_t previous = text.moveIndex32(end, -1);
    if (isAlphanumeric(text.char32At(previous))) break;
    end = previous;
  }
  std::string out;
  text.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

std::size_t codePointCount(std::string_view utf8) {
  std::size_t count = 0;
  // Trail bytes have the form 10xxxxxx, so counting the other bytes counts code points: "é" is C3
  // A9 and adds one. Nothing is validated here.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::size_t graphemeCount(std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  auto it = graphemes(text);
  if (!it) return 0;
  std::size_t count = 0;
  // The position at 0 is not counted; each later boundary closes one cluster, so "e" followed by
  // U+0301 counts as one.
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string firstGrapheme(std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  auto it = graphemes(text);
  // Empty text must leave here, because next() would return DONE, which is negative, and it would
  // be used as the end index.
  if (!it || text.isEmpty()) return {};
  it->first();
  int32_t end = it->next();
  std::string out;
  text.tempSubStringBetween(0, end).toUTF8String(out);
  return out;
}

std::string escapingControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  char escape[16];
  while (i < length) {
    const std::int64_t start = i;
    UChar32 c = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
    // Moves i past the sequence it decodes and leaves c negative when that sequence is ill-formed,
    // so start to i is the span to copy or escape.
    U8_NEXT(text.data(), i, length, c);
#pragma GCC diagnostic pop
    if (c < 0) {
      // Each byte of an ill-formed sequence on its own.
      for (std::int64_t b = start; b < i; ++b) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[b]));
        out += escape;
      }
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else if (c >= 0x80 && c <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

bool startsRightToLeft(std::string_view utf8) {
  // The first strong character decides (L, or R and AL), as the bidi algorithm's paragraph level does; read
  // in place, since every text drawn asks.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;
    switch (u_charDirection(c)) {
      case U_LEFT_TO_RIGHT:
        return false;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        return true;
      // Digits, spaces and punctuation are not strong, so "12 " before a Hebrew word still returns
      // true.
      default:
        break;
    }
  }
  return false;
}

bool drawsGlyph(char32_t c) {
  // A space counts as drawn; only the controls and DEL are excluded.
  if (c < 0x80) return c >= 0x20 && c != 0x7F;  // ASCII needs no property lookup
  auto code = static_cast<UChar32>(c);
  // u_iscntrl also covers format characters and the line and paragraph separators; the ignorable
  // property adds others such as variation selectors.
  return !u_iscntrl(code) && !u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool asksForEmoji(char32_t c) {
  // U+231A WATCH is the first character with Emoji_Presentation: text below it needs no lookup (and ICU
  // does not load its emoji data for Latin text).
  if (c < 0x231A) return false;
  // U+FE0F requests emoji style for the character before it but lacks the property itself, so it
  // is tested by value.
  return c == 0xFE0F || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

bool isValidUtf8(std::string_view text) {
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    // ICU's decoding macro narrows internally; the warning is about its body, not our values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
    U8_NEXT(text.data(), i, length, c);
#pragma GCC diagnostic pop
    // Negative for an ill-formed sequence: a stray or missing trail byte, an overlong form, a surrogate, or a
    // code point past U+10FFFF.
    if (c < 0) return false;
  }
  return true;
}

namespace {

// A break iterator over UTF-8 in place, whose boundaries are byte offsets. Iterators are slow to make (ICU
// loads their rules and dictionaries), so each thread keeps one per kind and locale.
class Utf8Breaks {
 public:
  // Borrows the iterator and owns only the UText. Two live objects must not share an iterator,
  // since the second would redirect the first to its own text. Any failure clears the pointer,
  // which makes boundaries() return nothing.
  Utf8Breaks(icu::BreakIterator* iterator, std::string_view utf8) : iterator_(iterator) {
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_SUCCESS(status) && iterator_) iterator_->setText(text_, status);
    if (U_FAILURE(status)) iterator_ = nullptr;
  }
  ~Utf8Breaks() { utext_close(text_); }
  Utf8Breaks(const Utf8Breaks&) = delete;
  Utf8Breaks& operator=(const Utf8Breaks&) = delete;

  // Leaves out the boundary at 0, so each value is the end of a segment: clusters of "ab" give 1
  // and 2.
  std::vector<std::size_t> boundaries() {
    std::vector<std::size_t> out;
    if (!iterator_) return out;
    iterator_->first();
    for (int32_t at = iterator_->next(); at != icu::BreakIterator::DONE; at = iterator_->next())
      out.push_back(static_cast<std::size_t>(at));
    return out;
  }

 private:
  icu::BreakIterator* iterator_;
  UText* text_ = nullptr;
};

enum class BreakKind { character, line };

// The calling thread's map owns the result, so callers must neither delete it nor pass it to
// another thread. A failed creation leaves the slot empty, and the next call tries again.
icu::BreakIterator* threadIterator(BreakKind kind, const std::string& localeId) {
  thread_local std::map<std::pair<BreakKind, std::string>, std::unique_ptr<icu::BreakIterator>> iterators;
  auto& slot = iterators[{kind, localeId}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::createCanonical(localeId.c_str());
    slot.reset(kind == BreakKind::line ? icu::BreakIterator::createLineInstance(locale, status)
                                       : icu::BreakIterator::createCharacterInstance(locale, status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

// The first code point with a script of its own decides, so a Latin letter with a combining accent
// is Latin. Without one, the result is Inherited if such a mark was seen, otherwise Common.
UScriptCode scriptOf(std::string_view cluster) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(cluster.data());
  const auto length = static_cast<std::int32_t>(cluster.size());
  UScriptCode found = USCRIPT_COMMON;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &status);
    if (U_FAILURE(status)) continue;
    if (script != USCRIPT_COMMON && script != USCRIPT_INHERITED) return script;
    if (script == USCRIPT_INHERITED) found = script;
  }
  return found;
}

}  // namespace

std::vector<GraphemeCluster> graphemeClusters(std::string_view utf8) {
  std::vector<GraphemeCluster> clusters;
  Utf8Breaks breaks(threadIterator(BreakKind::character, "root"), utf8);
  std::size_t start = 0;
  for (std::size_t end : breaks.boundaries()) {
    UScriptCode script = scriptOf(utf8.substr(start, end - start));
    clusters.push_back({start, end, uscript_getShortName(script), uscript_getName(script)});
    // Each end is the next start, so the clusters cover the text without gaps.
    start = end;
  }
  return clusters;
}

std::vector<std::size_t> lineBreakOpportunities(std::string_view utf8, const std::string& localeId) {
  Utf8Breaks breaks(threadIterator(BreakKind::line, localeId), utf8);
  std::vector<std::size_t> out = breaks.boundaries();
  // The end of the text is always the last entry, even when no iterator could be made; empty text
  // gives a single 0.
  if (out.empty() || out.back() != utf8.size()) out.push_back(utf8.size());
  return out;
}

// Bytes of multi-byte characters lie outside A to Z and stay unchanged, so the length is kept and
// no locale matters.
std::string asciiLowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

}  // namespace platform
