#pragma once

using cairo_font_face_t = struct _cairo_font_face;
using FcPattern = struct _FcPattern;

namespace platform::drawing {

// Cairo's face for the font file of `pattern` (its FC_FILE and FC_INDEX, drawn with the pattern's options),
// on a FreeType face of its own, closed once Cairo drops the last face of it; null when the file does not
// open. The caller destroys it.
//
// Cairo's own faces for a font file are shared by every thread and at most ten stay open: a thread that
// opens an eleventh closes another that looks unused, without taking that face's lock, so a thread reading it
// at that moment (subsetting an SVG or PDF walks the face's character map) reads freed memory. Cairo never
// evicts a face it did not open, and a face opened here (one per file and thread) serves its thread alone.
cairo_font_face_t* newPrivateFontFace(FcPattern* pattern);

}  // namespace platform::drawing
