/*
 * Measures text by arithmetic alone, without reading a font: a width is code points times advance
 * times size, a height is leading times size, and the face changes neither. Line breaking tests
 * its candidates with the same width formula, so wrapping can be worked out by hand.
 */
#include <algorithm>

#include "platform/foundation/unicode.h"
#include "platform/ui/text_measurer.h"

namespace platform::ui {

std::string FixedAdvanceTextMeasurer::resolveFace(const std::string& faceAsked) {
  return faceAsked.empty() ? "Fake-Regular" : faceAsked;
}

double FixedAdvanceTextMeasurer::lineHeight(const std::string&, double size) { return leading_ * size; }

double FixedAdvanceTextMeasurer::lineWidth(std::string_view line, const std::string&, double size) {
  return static_cast<double>(codePointCount(line)) * advance_ * size;
}

TextFonts FixedAdvanceTextMeasurer::lineFonts(std::string_view line, const std::string& face, double) {
  if (line.empty()) return {};
  return {{{std::string(line), face, ""}}, 0};
}

std::vector<LineRange> FixedAdvanceTextMeasurer::breakLines(std::string_view text, const std::string& face,
                                                            double size, std::optional<double> maxWidth) {
  auto isBreakSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
  auto nextCodePoint = [&](std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
  };
  auto fits = [&](std::size_t from, std::size_t to) {
    // The small slack keeps rounding from rejecting a line exactly as wide as the limit. Without a
    // limit everything fits, and only newlines end a line.
    return !maxWidth || lineWidth(text.substr(from, to - from), face, size) <= *maxWidth + 1e-9;
  };
  // Greedy over the Unicode line-break opportunities, as Pango breaks: add pieces while the line without its
  // trailing spaces fits; a lone piece too wide is cut between code points.
  std::vector<LineRange> lines;
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;
  bool open = false;  // the line holds a piece
  std::size_t pieceStart = 0;
  bool endsWithNewline = false;
  for (std::size_t opportunity : lineBreakOpportunities(text, "en_US_POSIX")) {
    std::size_t visibleEnd = opportunity;
    while (visibleEnd > pieceStart && isBreakSpace(text[visibleEnd - 1])) --visibleEnd;
    // With room for four code points, "aa bb" gives {0, 2} and {3, 5}: the space at 2 belongs to
    // neither line.
    if (open && !fits(lineStart, visibleEnd)) {
      lines.push_back({lineStart, lineEnd});
      lineStart = pieceStart;
    }
    // What is left after the last cut stays open, so later pieces can join it.
    while (lineStart < visibleEnd && !fits(lineStart, visibleEnd)) {
      std::size_t cut = std::min(nextCodePoint(lineStart), visibleEnd);  // at least one code point a line
      while (cut < visibleEnd && fits(lineStart, nextCodePoint(cut))) cut = nextCodePoint(cut);
      lines.push_back({lineStart, cut});
      lineStart = cut;
    }
    lineEnd = visibleEnd;
    open = true;
    endsWithNewline = opportunity > pieceStart && text[opportunity - 1] == '\n';
    if (endsWithNewline) {
      lines.push_back({lineStart, lineEnd});
      lineStart = lineEnd = opportunity;
      open = false;
    }
    pieceStart = opportunity;
  }
  // Text ending in a newline gets an empty last line ("a\n" gives {0, 1} and {2, 2}), and empty
  // text still gives one line, {0, 0}.
  if (open || endsWithNewline || lines.empty()) lines.push_back({lineStart, lineEnd});
  return lines;
}

}  // namespace platform::ui
