#pragma once

using cairo_t = struct _cairo;
using PangoLayoutLine = struct _PangoLayoutLine;

namespace platform::drawing {

// Draws a laid-out line's glyphs with Cairo, its left end at the current point and its baseline through it,
// in the current source colour (colour glyphs such as emoji keep their own). Fonts come from the font maps
// of pango_setup.h; Cairo's scaled font for each is made at its first line and kept with the font. A glyph
// no face has is drawn as an outlined box, and on a surface that keeps text (PDF) each glyph run carries
// the characters it shows.
void paintLayoutLine(cairo_t* cr, PangoLayoutLine* line);

}  // namespace platform::drawing
