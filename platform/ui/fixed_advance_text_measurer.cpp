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
  std::vector<LineRange> lines;
  std::size_t paragraphStart = 0;
  while (true) {
    std::size_t paragraphEnd = text.find('\n', paragraphStart);
    if (paragraphEnd == std::string_view::npos) paragraphEnd = text.size();
    // Greedy: add words while the line without its trailing spaces fits; a lone word too wide is cut.
    std::size_t lineStart = paragraphStart;
    std::size_t position = paragraphStart;
    while (position < paragraphEnd || lineStart == paragraphStart) {
      std::size_t lineEnd = lineStart;
      std::size_t cursor = lineStart;
      while (cursor < paragraphEnd) {
        std::size_t wordEnd = cursor;
        while (wordEnd < paragraphEnd && text[wordEnd] == ' ') ++wordEnd;
        while (wordEnd < paragraphEnd && text[wordEnd] != ' ') ++wordEnd;
        std::size_t visibleEnd = wordEnd;
        if (maxWidth &&
            lineWidth(text.substr(lineStart, visibleEnd - lineStart), face, size) > *maxWidth + 1e-9) {
          if (lineEnd == lineStart) {
            // A single word wider than the line: break inside it, one code point at a time.
            std::size_t cut = lineStart;
            while (cut < wordEnd) {
              std::size_t next = cut + 1;
              while (next < wordEnd && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
              if (cut > lineStart &&
                  lineWidth(text.substr(lineStart, next - lineStart), face, size) > *maxWidth + 1e-9)
                break;
              cut = next;
            }
            lineEnd = cut;
          }
          break;
        }
        lineEnd = wordEnd;
        cursor = wordEnd;
      }
      if (lineEnd == lineStart) lineEnd = paragraphEnd;  // empty paragraph
      lines.push_back({lineStart, lineEnd});
      position = lineEnd;
      while (position < paragraphEnd && text[position] == ' ') ++position;
      lineStart = position;
      if (position >= paragraphEnd) break;
    }
    if (paragraphEnd >= text.size()) break;
    paragraphStart = paragraphEnd + 1;
  }
  return lines;
}

}  // namespace platform::ui
