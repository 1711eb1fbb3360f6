#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// A stretch of shown text drawn with one face.
struct TextRun {
  std::string text;
  std::string face;  // the PostScript name of the face that draws it
  std::string file;  // the absolute path of its font file; empty under fake metrics

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The faces that draw some text, in logical order, and how many of its glyphs no face had: those draw as
// "missing glyph" boxes.
struct TextFonts {
  std::vector<TextRun> runs;
  int missingGlyphs = 0;
  // Grapheme clusters drawn broken: with a dotted circle the text does not hold, split across faces, or as
  // an emoji sequence fallen apart.
  int brokenClusters = 0;

  // Adds `next` after these runs, `separator` between them (the newline between two lines); a face that
  // goes on stays one run.
  void append(const TextFonts& next, std::string_view separator = {});
};

}  // namespace platform::ui
