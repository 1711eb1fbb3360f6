#include "platform/drawing/line_painter.h"

#include <cairo-ft.h>
#include <pango/pango.h>
#include <pango/pangofc-font.h>

#include <vector>

#include "platform/drawing/pango_setup.h"
#include "platform/drawing/private_font_face.h"

namespace platform::drawing {
namespace {

void destroyScaledFont(gpointer font) { cairo_scaled_font_destroy(static_cast<cairo_scaled_font_t*>(font)); }

// The pixel size and transform fontconfig chose for the font, as Cairo's font matrix.
cairo_matrix_t fontMatrixOf(FcPattern* pattern) {
  double size = 0;
  if (FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &size) != FcResultMatch &&
      FcPatternGetDouble(pattern, FC_SIZE, 0, &size) != FcResultMatch) {
    size = 12;
  }
  FcMatrix transform;
  FcMatrixInit(&transform);
  FcMatrix* more = nullptr;
  for (int i = 0; FcPatternGetMatrix(pattern, FC_MATRIX, i, &more) == FcResultMatch; ++i) {
    FcMatrixMultiply(&transform, &transform, more);
  }
  cairo_matrix_t matrix;
  // fontconfig's y axis points up, Cairo's down.
  cairo_matrix_init(&matrix, transform.xx, -transform.yx, -transform.xy, transform.yy, 0, 0);
  cairo_matrix_scale(&matrix, size, size);
  return matrix;
}

// Cairo's face for a Pango font, made once and kept with the font (fonts live in their font map's cache, one
// map per thread, so no two threads make one for the same font), on a FreeType face of its own: Cairo's
// shared faces are not safe on several threads (private_font_face.h).
cairo_scaled_font_t* scaledFontOf(PangoFont* font) {
  static const GQuark key = g_quark_from_static_string("platform-ui-cairo-scaled-font");
  if (auto* kept = static_cast<cairo_scaled_font_t*>(g_object_get_qdata(G_OBJECT(font), key))) return kept;
  if (!PANGO_IS_FC_FONT(font)) return nullptr;
  FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
  cairo_font_face_t* face = newPrivateFontFace(pattern);
  if (!face) return nullptr;
  cairo_matrix_t fontMatrix = fontMatrixOf(pattern);
  cairo_matrix_t deviceMatrix;
  cairo_matrix_init_identity(&deviceMatrix);
  cairo_scaled_font_t* made = cairo_scaled_font_create(face, &fontMatrix, &deviceMatrix, textFontOptions());
  cairo_font_face_destroy(face);
  if (cairo_scaled_font_status(made) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(made);
    return nullptr;
  }
  g_object_set_qdata_full(G_OBJECT(font), key, made, destroyScaledFont);
  return made;
}

// A character no face has: the outline of the box Pango measured for it.
void paintMissingGlyph(cairo_t* cr, PangoFont* font, PangoGlyph glyph, double x, double y) {
  PangoRectangle box;
  pango_font_get_glyph_extents(font, glyph, &box, nullptr);
  if (box.width <= 0 || box.height <= 0) return;
  double line = static_cast<double>(box.height) / PANGO_SCALE / 16;
  cairo_save(cr);
  cairo_set_line_width(cr, line);
  cairo_rectangle(cr, x + static_cast<double>(box.x) / PANGO_SCALE + line / 2,
                  y + static_cast<double>(box.y) / PANGO_SCALE + line / 2,
                  static_cast<double>(box.width) / PANGO_SCALE - line,
                  static_cast<double>(box.height) / PANGO_SCALE - line);
  cairo_stroke(cr);
  cairo_restore(cr);
}

bool isDrawn(const PangoGlyphInfo& glyph) {
  return glyph.glyph != PANGO_GLYPH_EMPTY && !(glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG);
}

// How many bytes of text each cluster of glyphs shows, for a surface that keeps the text beside the glyphs.
std::vector<cairo_text_cluster_t> clustersOf(PangoGlyphItem* run, const char* text, bool backward) {
  std::vector<cairo_text_cluster_t> clusters;
  PangoGlyphItemIter iter;
  for (bool more = pango_glyph_item_iter_init_start(&iter, run, text); more;
       more = pango_glyph_item_iter_next_cluster(&iter)) {
    int glyphs = 0;
    int first = backward ? iter.end_glyph + 1 : iter.start_glyph;
    int last = backward ? iter.start_glyph : iter.end_glyph - 1;
    for (int i = first; i <= last; ++i) glyphs += isDrawn(run->glyphs->glyphs[i]) ? 1 : 0;
    clusters.push_back({iter.end_index - iter.start_index, glyphs});
  }
  return clusters;
}

void paintRun(cairo_t* cr, PangoGlyphItem* run, const char* text, double x, double y, bool keepText) {
  PangoFont* font = run->item->analysis.font;
  cairo_scaled_font_t* scaled = font ? scaledFontOf(font) : nullptr;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(static_cast<std::size_t>(run->glyphs->num_glyphs));
  int advance = 0;
  for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
    double glyphX = x + static_cast<double>(advance + glyph.geometry.x_offset) / PANGO_SCALE;
    double glyphY = y + static_cast<double>(glyph.geometry.y_offset) / PANGO_SCALE;
    advance += glyph.geometry.width;
    if (isDrawn(glyph) && scaled) {
      glyphs.push_back({glyph.glyph, glyphX, glyphY});
    } else if (glyph.glyph != PANGO_GLYPH_EMPTY && glyph.glyph != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG) && font) {
      paintMissingGlyph(cr, font, glyph.glyph, glyphX, glyphY);
    }
  }
  if (glyphs.empty()) return;
  cairo_set_scaled_font(cr, scaled);
  if (keepText) {
    // A right-to-left run's glyphs stand in visual order, its clusters' text backwards.
    const bool backward = (run->item->analysis.level & 1) != 0;
    std::vector<cairo_text_cluster_t> clusters = clustersOf(run, text, backward);
    cairo_show_text_glyphs(cr, text + run->item->offset, run->item->length, glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()),
                           backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t{});
  } else {
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
}

}  // namespace

void paintLayoutLine(cairo_t* cr, PangoLayoutLine* line) {
  if (!cairo_has_current_point(cr)) return;
  double x = 0;
  double y = 0;
  cairo_get_current_point(cr, &x, &y);
  const char* text = pango_layout_get_text(line->layout);
  bool keepText = cairo_surface_has_show_text_glyphs(cairo_get_target(cr)) != 0;
  cairo_save(cr);
  int offset = 0;
  for (GSList* runs = line->runs; runs; runs = runs->next) {
    auto* run = static_cast<PangoGlyphItem*>(runs->data);
    offset += run->start_x_offset;
    paintRun(cr, run, text, x + static_cast<double>(offset) / PANGO_SCALE,
             y - static_cast<double>(run->y_offset) / PANGO_SCALE, keepText);
    offset += pango_glyph_string_get_width(run->glyphs) + run->end_x_offset;
  }
  cairo_restore(cr);
}

}  // namespace platform::drawing
