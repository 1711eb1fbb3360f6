#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/drawing/cluster_shaping.h"

using cairo_font_options_t = struct _cairo_font_options;
using FcConfig = struct _FcConfig;
using PangoContext = struct _PangoContext;
using PangoFontMap = struct _PangoFontMap;
using PangoFontDescription = struct _PangoFontDescription;
using PangoLayout = struct _PangoLayout;

namespace platform::drawing {

class FontRegistry;

// How text is laid out and drawn at every scale: hinting off, hint metrics off, grey antialiasing.
const cairo_font_options_t* textFontOptions();
// A font map over `config` whose fonts are laid out with textFontOptions at 72 dpi; the caller unrefs it.
// Pango lays the text out (with HarfBuzz); Cairo draws it (line_painter.h), so no Pango-Cairo binding is
// loaded.
PangoFontMap* newFontMap(FcConfig* config);
// A layout of the bundle's faces, or of the fallback chain in the device's language when `fallbackText` is
// given (with the chain's families that text needs: FontRegistry::fallbackFontMap); its numbers do not depend
// on the drawing scale (unrounded glyph positions). Measuring and drawing both make their layouts here, so
// that a line is drawn as wide as it was measured. The caller unrefs it (the layout holds its context).
PangoLayout* newTextLayout(FontRegistry& registry, std::optional<std::string_view> fallbackText);

// The device locale as a language tag for Pango and fontconfig ("ja_JP" → "ja", "zh_Hant" → "zh-tw",
// "de_DE" → "de-de"): it picks the CJK face of the locale (Japanese kanji differ from Chinese hanzi), and the
// sample language of each other script.
std::string languageTag(std::string localeId);
// The device locale's tag (languageTag of the current locale), made once per locale and thread.
const std::string& deviceLanguageTag();
// The texts Pango lays out, in a font's own map, to measure the font for a run of `text` in a context of
// `languageTag` (the sample text of the run's language, which is the context's, the process's or the
// script's, and the digits): the average width it gives breaks lines, so a fallback map holds their faces
// too.
std::string metricsSamples(std::string_view text, const std::string& languageTag);
// Gives a context of the fallback chain the language of the device's locale, when that changed. Contexts of
// the bundle's faces alone keep Pango's default: their text needs no face chosen by language.
void useDeviceLanguage(PangoContext* context);

// The Pango description of a face of `registry` at `size` points; the caller frees it.
PangoFontDescription* describeFace(FontRegistry& registry, const std::string& face, double size);
// Gives `layout` the face `face` of `registry` at `size` points.
void setLayoutFace(PangoLayout* layout, FontRegistry& registry, const std::string& face, double size);
// Shapes the text of a fallback layout as measuring and drawing both need it: each grapheme cluster in one
// face, colour emoji that a syllable-based shaper split shaped again (cluster_shaping.h). `widened` gets how
// much wider the emoji became, in Pango units.
ClusterFaces shapeFallbackText(PangoLayout* layout, FontRegistry& registry, const std::string& face,
                               int* widened = nullptr);

// How far a line of `sample` reaches above and below its baseline, in points, laid out by `layout` in
// `family` (empty: the layout's own description) at the weight and size of `face`. Leaves `layout` holding
// `sample` with no attributes.
struct LineExtent {
  double ascent = 0;
  double descent = 0;
};
LineExtent lineExtent(PangoLayout* layout, FontRegistry& registry, const std::string& face, double size,
                      const std::string& family, const std::string& sample);

}  // namespace platform::drawing
