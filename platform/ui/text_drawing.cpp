#include "platform/ui/text_drawing.h"

#include <pango/pangocairo.h>

#include "platform/ui/font_registry.h"
#include "platform/ui/pango_setup.h"

namespace platform::ui {

void drawTextLine(cairo_t* cr, FontRegistry& registry, const std::string& text, const std::string& face,
                  double size, double x, double y, const Color& color, bool rightToLeft) {
  bool fallback = registry.needsFallback(text, face);
  PangoContext* context =
      pango_font_map_create_context(fallback ? registry.fallbackFontMap() : registry.fontMap());
  configurePangoContext(context);
  if (fallback) useDeviceLanguage(context);
  // Each line is drawn on its own: it keeps the direction of its paragraph, not that of its first letter.
  pango_context_set_base_dir(context, rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);

  PangoFontDescription* description = describeFace(registry, face, size);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  // The baseline of the face asked for: a taller fallback face (Thai, Devanagari, emoji) must not push the
  // line down from where layout measured it.
  pango_layout_set_text(layout, "X", 1);
  double baseline = y + static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.opacity);
  cairo_move_to(cr, x, baseline);
  pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
  g_object_unref(layout);
  g_object_unref(context);
}

}  // namespace platform::ui
