#include "platform/drawing/text_drawing.h"

#include <cairo.h>
#include <pango/pango.h>

#include <algorithm>

#include "platform/drawing/cluster_shaping.h"
#include "platform/drawing/font_registry.h"
#include "platform/drawing/line_painter.h"
#include "platform/drawing/pango_setup.h"

namespace platform::drawing {

TextLineDrawer::~TextLineDrawer() {
  for (auto& [key, line] : lines_) g_object_unref(line.layout);
}

const TextLineDrawer::Line& TextLineDrawer::line(const std::string& text, const std::string& face,
                                                 double size, bool rightToLeft) {
  auto key = std::make_tuple(text, face, size, rightToLeft);
  if (auto found = lines_.find(key); found != lines_.end()) return found->second;

  FontRegistry& registry = FontRegistry::shared();
  bool fallback = registry.needsFallback(text, face);
  Line made;
  made.layout = newTextLayout(registry, fallback ? std::optional<std::string_view>(text) : std::nullopt);
  // Each line is drawn on its own: it keeps the direction of its paragraph, not that of its first letter.
  pango_context_set_base_dir(pango_layout_get_context(made.layout),
                             rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
  pango_layout_context_changed(made.layout);
  pango_layout_set_auto_dir(made.layout, FALSE);
  setLayoutFace(made.layout, registry, face, size);
  // The baseline of the face asked for: a taller fallback face (Thai, Devanagari, emoji) must not push the
  // line down from where layout measured it.
  if (registry.bundleCoverage(face)) {
    made.baseline = bundleBaseline(face, size);
  } else {
    pango_layout_set_text(made.layout, "X", 1);
    made.baseline = static_cast<double>(pango_layout_get_baseline(made.layout)) / PANGO_SCALE;
  }
  pango_layout_set_text(made.layout, text.data(), static_cast<int>(text.size()));
  if (fallback) {
    const ClusterFaces faces = shapeFallbackText(made.layout, registry, face);
    if (!faces.languageFamily.empty()) {
      // The line's height holds the taller family (PangoTextMeasurer::textLineHeight): its baseline lies
      // lower by as much as it reaches higher.
      PangoLayout* sample = pango_layout_new(pango_layout_get_context(made.layout));
      made.baseline = std::max(
          made.baseline,
          lineExtent(sample, registry, face, size, faces.languageFamily, faces.languageSample).ascent);
      g_object_unref(sample);
    }
  }
  return lines_.emplace(std::move(key), made).first->second;
}

double TextLineDrawer::bundleBaseline(const std::string& face, double size) {
  auto key = std::make_pair(face, size);
  if (auto found = baselines_.find(key); found != baselines_.end()) return found->second;
  // Laid out with the bundle's map, as the measurer lays out a face's line height: a bundle face has the same
  // extents in a fallback map, where "X" would be a run in another language than the device's and Pango would
  // measure the face again for it (laying out that language's sample text, some 0.8M instructions).
  FontRegistry& registry = FontRegistry::shared();
  PangoLayout* probe = newTextLayout(registry, std::nullopt);
  setLayoutFace(probe, registry, face, size);
  pango_layout_set_text(probe, "X", 1);
  const double baseline = static_cast<double>(pango_layout_get_baseline(probe)) / PANGO_SCALE;
  g_object_unref(probe);
  baselines_.emplace(std::move(key), baseline);
  return baseline;
}

void TextLineDrawer::draw(cairo_t* cr, const std::string& text, const std::string& face, double size,
                          double x, double y, const ui::Color& color, bool rightToLeft) {
  const Line& drawn = line(text, face, size, rightToLeft);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.opacity);
  cairo_move_to(cr, x, y + drawn.baseline);
  paintLayoutLine(cr, pango_layout_get_line_readonly(drawn.layout, 0));
}

}  // namespace platform::drawing
