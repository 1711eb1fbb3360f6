#include "platform/ui/text_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/foundation/unicode.h"

namespace platform::ui {
namespace {

constexpr const char* kEllipsis = "\u2026";
// Layout numbers are compared with this slack so that re-laying out at a chosen size gives the same lines.
constexpr double kSlack = 1e-6;
// Lines broken beyond those kept when breaking only the start of a text. Breaking is greedy: a line ends at
// the last break before the point where it overflows, and that point lies in the next line; two lines of
// margin keep the cut-short word at the end of the start (and the context line breaking looks ahead at)
// clear of every line kept.
constexpr std::size_t kMarginLines = 2;
// The narrowest glyphs (i, l, punctuation) advance about a quarter of the size: a first guess at how many
// bytes fill a line.
constexpr double kNarrowestAdvance = 0.25;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct Attempt {
  std::vector<LineRange> ranges;
  double lineHeight = 0;
  std::size_t maxLines = 0;
  bool fits = false;
};

class TextLayouter {
 public:
  TextLayouter(TextMeasurer& measurer, const TextRequest& request, const ProposedSize& proposal)
      : measurer_(measurer), request_(request) {
    if (proposal.width.isFinite()) maxWidth_ = proposal.width.valueOr(0);
    if (proposal.height.isFinite()) maxHeight_ = proposal.height.valueOr(0);
    lineLimit_ = request.lineLimit ? static_cast<std::size_t>(std::max(1, *request.lineLimit)) : SIZE_MAX;
  }

  TextLayoutResult run() {
    if (request_.text.empty())
      return {{},
              request_.size,
              measurer_.textLineHeight(request_.text, request_.face, request_.size),
              {},
              false};
    Attempt nominal = attempt(1);
    if (nominal.fits) return finish(nominal, 1, false);
    // Pressure order: scale down (to the floor) before truncating.
    double floor = std::clamp(request_.minimumScaleFactor, 0.01, 1.0);
    if (floor < 1) {
      Attempt smallest = attempt(floor);
      if (smallest.fits) {
        double low = floor;
        double high = 1;
        Attempt best = smallest;
        for (int step = 0; step < 12; ++step) {
          double middle = (low + high) / 2;
          Attempt trial = attempt(middle);
          if (trial.fits) {
            low = middle;
            best = std::move(trial);
          } else {
            high = middle;
          }
        }
        return finish(best, low, false);
      }
      return finish(smallest, floor, true);
    }
    return finish(nominal, 1, true);
  }

 private:
  Attempt attempt(double scale) {
    double size = request_.size * scale;
    Attempt result;
    result.lineHeight = measurer_.textLineHeight(request_.text, request_.face, size);
    result.maxLines = lineLimit_;
    if (maxHeight_ && result.lineHeight > 0) {
      double byHeight = std::floor((*maxHeight_ + kSlack) / result.lineHeight);
      if (byHeight < static_cast<double>(result.maxLines))
        result.maxLines = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0, byHeight)));
    }
    // The lines that can show and one more, which tells that there are more.
    result.ranges = firstLines(size, result.maxLines == SIZE_MAX ? SIZE_MAX : result.maxLines + 1);
    // The widest word is read only when every line shows (the whole text was broken).
    result.fits =
        result.ranges.size() <= result.maxLines && widestWord(size) <= maxWidth_.value_or(INFINITY) + kSlack;
    return result;
  }

  // The first `count` lines of the whole text (all of them when there are fewer), breaking only a start of
  // it long enough to hold them and the margin: what a line-limited text costs grows with what it shows,
  // not with what it hides (a 4,000-letter title in the lock screen's title row took 22 s of CPU when every
  // proposal broke all of it).
  std::vector<LineRange> firstLines(double size, std::size_t count) {
    std::string_view text = request_.text;
    auto breakStart = [&](std::size_t length) {
      std::vector<LineRange> lines =
          measurer_.breakLines(text.substr(0, length), request_.face, size, maxWidth_);
      if (lines.size() > count) lines.resize(count);
      return lines;
    };
    if (count == SIZE_MAX || !(size > 0)) return breakStart(text.size());
    const std::size_t wanted = count + kMarginLines;
    if (!maxWidth_) {
      // Without a width only the text's own line ends break it: the start ends after the wanted newline
      // (Pango also ends lines at U+2028 and its like, which only adds lines before it).
      std::size_t end = 0;
      for (std::size_t line = 0; line < wanted && end != std::string_view::npos; ++line) {
        end = text.find('\n', end);
        if (end != std::string_view::npos) ++end;
      }
      return breakStart(end == std::string_view::npos ? text.size() : end);
    }
    // With a width, a start that doubles until it holds enough lines: the bytes broken stay within twice the
    // need.
    double guess =
        std::max(64.0, static_cast<double>(wanted) * (*maxWidth_ / (kNarrowestAdvance * size) + 8));
    while (guess < static_cast<double>(text.size())) {
      std::size_t cut = static_cast<std::size_t>(guess);
      while (cut > 0 && isContinuationByte(text[cut])) --cut;
      std::vector<LineRange> lines =
          measurer_.breakLines(text.substr(0, cut), request_.face, size, maxWidth_);
      if (lines.size() >= wanted) {
        lines.resize(count);
        return lines;
      }
      guess *= 2;
    }
    return breakStart(text.size());
  }

  // A piece between two line-break opportunities (a word; one ideograph of an unspaced Chinese line) wider
  // than the proposal is broken inside itself, which scaling should avoid first.
  double widestWord(double size) {
    if (!maxWidth_) return 0;
    if (!widestWordAtNominal_) {
      double widest = 0;
      std::string_view text = request_.text;
      std::size_t start = 0;
      for (std::size_t end : lineBreakOpportunities(text, request_.localeId)) {
        std::string_view word = trimRight(text.substr(start, end - start));
        if (!word.empty()) widest = std::max(widest, measurer_.lineWidth(word, request_.face, request_.size));
        start = end;
      }
      widestWordAtNominal_ = widest;
    }
    return *widestWordAtNominal_ * size / request_.size;
  }

  TextLayoutResult finish(const Attempt& chosen, double scale, bool truncate) {
    double size = request_.size * scale;
    TextLayoutResult result;
    result.size = size;
    result.lineHeight = chosen.lineHeight;
    std::string_view text = request_.text;
    std::size_t shownLines = std::min(chosen.ranges.size(), chosen.maxLines);
    bool cut = truncate && chosen.ranges.size() > shownLines;
    for (std::size_t i = 0; i < shownLines; ++i) {
      const LineRange& range = chosen.ranges[i];
      std::string line(trimRight(text.substr(range.start, range.end - range.start)));
      if (cut && i + 1 == shownLines) line = truncated(text.substr(range.start), size);
      double width = measurer_.lineWidth(line, request_.face, size);
      result.lines.push_back({line, width});
    }
    result.truncated = cut;
    double width = 0;
    for (const auto& line : result.lines) width = std::max(width, line.width);
    result.bounds = {width, static_cast<double>(result.lines.size()) * chosen.lineHeight};
    return result;
  }

  // The longest start of `rest` (up to its first newline) that fits with "…" after it.
  std::string truncated(std::string_view rest, double size) {
    std::string_view paragraph = rest.substr(0, rest.find('\n'));
    if (!maxWidth_) return std::string(trimRight(paragraph)) + kEllipsis;
    // cuts[i]: the byte end of code point i, found only as far as the search reaches.
    std::vector<std::size_t> cuts;
    auto reach = [&](std::size_t count) {
      std::size_t end = cuts.empty() ? 0 : cuts.back();
      while (cuts.size() < count && end < paragraph.size()) {
        ++end;
        while (end < paragraph.size() && isContinuationByte(paragraph[end])) ++end;
        cuts.push_back(end);
      }
      return cuts.size() >= count;
    };
    auto fits = [&](std::size_t cut) {
      std::string candidate = std::string(trimRight(paragraph.substr(0, cut))) + kEllipsis;
      return measurer_.lineWidth(candidate, request_.face, size) <= *maxWidth_ + kSlack;
    };
    // Widths grow with the start: gallop (1, 2, 4, ... code points) to the first cut that does not fit, then
    // halve the gap, so what is measured grows with the line shown, not with the paragraph.
    std::size_t low = 0;  // cuts below `low` fit
    std::size_t high = 0;
    for (std::size_t step = 1;; step *= 2) {
      std::size_t probe = low + step - 1;
      if (!reach(probe + 1)) {
        high = cuts.size();
        break;
      }
      if (!fits(cuts[probe])) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
    while (low < high) {
      std::size_t middle = (low + high) / 2;
      if (fits(cuts[middle])) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    std::size_t keep = low == 0 ? 0 : cuts[low - 1];
    return std::string(trimRight(paragraph.substr(0, keep))) + kEllipsis;
  }

  TextMeasurer& measurer_;
  const TextRequest& request_;
  std::optional<double> maxWidth_;
  std::optional<double> maxHeight_;
  std::size_t lineLimit_;
  std::optional<double> widestWordAtNominal_;
};

}  // namespace

TextLayoutResult layoutText(TextMeasurer& measurer, const TextRequest& request,
                            const ProposedSize& proposal) {
  return TextLayouter(measurer, request, proposal).run();
}

}  // namespace platform::ui
