#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/text_run.h"

namespace platform::ui {

// A line found by breaking: a byte range of the text (trailing spaces included, the newline not).
struct LineRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

// A text measure that no face gives (not finite, or far beyond the font's size): a fault of ours that stops
// the presentation, never a picture drawn from it.
class TextMeasureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text metrics behind an interface, so layout tests run on fake metrics and the renderer on Pango's.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The face drawn for a PostScript name (empty: the default face), after substitution and fallback.
  virtual std::string resolveFace(const std::string& faceAsked) = 0;
  // The distance between the tops of two lines of `face` at `size` points.
  virtual double lineHeight(const std::string& face, double size) = 0;
  // The distance between the tops of two lines of `text`: the face's, or taller where the text's language
  // asks for a face with taller lines (Urdu in Nastaliq).
  virtual double textLineHeight(std::string_view /*text*/, const std::string& face, double size) {
    return lineHeight(face, size);
  }
  // Breaks `text` into lines no wider than `maxWidth` (none: only at newlines), at word boundaries where a
  // word fits and inside a word where it does not.
  virtual std::vector<LineRange> breakLines(std::string_view text, const std::string& face, double size,
                                            std::optional<double> maxWidth) = 0;
  // The advance width of one line of text.
  virtual double lineWidth(std::string_view line, const std::string& face, double size) = 0;
  // The faces that draw one line of text, fallback faces included, and the glyphs none of them has.
  virtual TextFonts lineFonts(std::string_view line, const std::string& face, double size) = 0;
};

// Fake metrics for layout tests: every code point advances `advance` × size, lines are `leading` × size
// apart, and every face resolves to itself (empty: "Fake-Regular") and draws every character.
class FixedAdvanceTextMeasurer : public TextMeasurer {
 public:
  explicit FixedAdvanceTextMeasurer(double advance = 0.5, double leading = 1.2)
      : advance_(advance), leading_(leading) {}
  std::string resolveFace(const std::string& faceAsked) override;
  double lineHeight(const std::string& face, double size) override;
  std::vector<LineRange> breakLines(std::string_view text, const std::string& face, double size,
                                    std::optional<double> maxWidth) override;
  double lineWidth(std::string_view line, const std::string& face, double size) override;
  TextFonts lineFonts(std::string_view line, const std::string& face, double size) override;

 private:
  double advance_;
  double leading_;
};

// The measurer of environments that name none. A program that draws installs Pango's at start-up
// (platform/drawing/default_text_measurer.h); views and layout themselves load no font library, so a program
// that only reads timelines never starts Pango. Without one installed, measuring throws TextMeasureError.
using DefaultTextMeasurer = TextMeasurer& (*)();
void installDefaultTextMeasurer(DefaultTextMeasurer measurer);
TextMeasurer& defaultTextMeasurer();

}  // namespace platform::ui
