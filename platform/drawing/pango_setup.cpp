#include "platform/drawing/pango_setup.h"

#include <cairo-ft.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <vector>

#include "platform/drawing/font_registry.h"
#include "platform/foundation/device.h"
#include "platform/foundation/unicode.h"

namespace platform::drawing {

namespace {

// Before fontconfig's defaults: the font map's own rules (the fallback chain's faces by language), then the
// text options. Pango rounds the glyph positions of a font whose pattern asks for hinting.
void prepareTextPattern(FcPattern* pattern, gpointer config) {
  FcConfigSubstitute(static_cast<FcConfig*>(config), pattern, FcMatchPattern);
  cairo_ft_font_options_substitute(textFontOptions(), pattern);
  FcPatternDel(pattern, FC_HINTING);
  FcPatternAddBool(pattern, FC_HINTING, FcFalse);
}

}  // namespace

const cairo_font_options_t* textFontOptions() {
  static cairo_font_options_t* const options = [] {
    cairo_font_options_t* made = cairo_font_options_create();
    cairo_font_options_set_hint_style(made, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(made, CAIRO_ANTIALIAS_GRAY);
    return made;
  }();
  return options;
}

PangoFontMap* newFontMap(FcConfig* config) {
  PangoFontMap* map = pango_ft2_font_map_new();
  // Pango's default is 96 dpi, which would draw 18 points as 24 pixels.
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
  // The map keeps the configuration its substitutions read.
  pango_fc_font_map_set_default_substitute(
      PANGO_FC_FONT_MAP(map), prepareTextPattern, FcConfigReference(config),
      [](gpointer held) { FcConfigDestroy(static_cast<FcConfig*>(held)); });
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  return map;
}

PangoLayout* newTextLayout(FontRegistry& registry, std::optional<std::string_view> fallbackText) {
  PangoContext* context = pango_font_map_create_context(fallbackText ? registry.fallbackFontMap(*fallbackText)
                                                                     : registry.fontMap());
  // Rounded positions would make a line's width depend on the scale it is drawn at.
  pango_context_set_round_glyph_positions(context, FALSE);
  if (fallbackText) useDeviceLanguage(context);
  PangoLayout* layout = pango_layout_new(context);
  g_object_unref(context);  // the layout holds its own
  return layout;
}

std::string languageTag(std::string localeId) {
  localeId = localeId.substr(0, localeId.find_first_of(".@"));
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= localeId.size()) {
    std::size_t end = localeId.find_first_of("_-", start);
    if (end == std::string::npos) end = localeId.size();
    std::string part = asciiLowercase(std::string_view(localeId).substr(start, end - start));
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  // "C" and "POSIX" are American English to ICU; an unknown tag would make Pango match every script to it.
  if (parts.empty() || parts[0] == "c" || parts[0] == "posix") return "en";
  std::string script;
  std::string region;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() == 4 && script.empty() && region.empty()) {
      script = parts[i];
    } else if (region.empty()) {
      region = parts[i];
    }
  }
  // The CJK languages take the tags the fallback rules test: Chinese told apart by its written form
  // (traditional in Taiwan, Hong Kong and Macao), Japanese and Korean by language alone.
  if (parts[0] == "zh" && region.empty()) region = script == "hant" ? "tw" : "cn";
  if (parts[0] == "zh" && region == "mo") region = "hk";
  if (parts[0] == "ja" || parts[0] == "ko") region.clear();
  return region.empty() ? parts[0] : parts[0] + "-" + region;
}

const std::string& deviceLanguageTag() {
  thread_local std::string lastLocale;
  thread_local std::string lastTag;
  std::string locale = currentLocaleId();
  if (lastTag.empty() || locale != lastLocale) {
    lastTag = languageTag(locale);
    lastLocale = std::move(locale);
  }
  return lastTag;
}

std::string metricsSamples(std::string_view text, const std::string& languageTag) {
  // GLib knows scripts newer than Pango's list, which have no sample language (the process's sample stands
  // in).
  std::vector<int> scripts;
  const char* end = text.data() + text.size();
  for (const char* c = text.data(); c < end; c = g_utf8_next_char(c)) {
    const gunichar character = g_utf8_get_char_validated(c, end - c);
    if (character >= 0x110000) break;  // not UTF-8: Pango lays out what comes before
    const int script = g_unichar_get_script(character);
    if (script > PANGO_SCRIPT_INHERITED && script <= PANGO_SCRIPT_SIGNWRITING &&
        std::find(scripts.begin(), scripts.end(), script) == scripts.end())
      scripts.push_back(script);
  }
  std::string samples = "0123456789";
  samples += pango_language_get_sample_string(pango_language_from_string(languageTag.c_str()));
  samples += pango_language_get_sample_string(nullptr);
  for (int script : scripts)
    samples +=
        pango_language_get_sample_string(pango_script_get_sample_language(static_cast<PangoScript>(script)));
  return samples;
}

void useDeviceLanguage(PangoContext* context) {
  PangoLanguage* language = pango_language_from_string(deviceLanguageTag().c_str());
  if (pango_context_get_language(context) != language) pango_context_set_language(context, language);
}

PangoFontDescription* describeFace(FontRegistry& registry, const std::string& face, double size) {
  PangoFontDescription* description = pango_font_description_new();
  if (const FontFace* found = registry.face(face)) {
    pango_font_description_set_family(description, found->family.c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(found->weight));
    pango_font_description_set_style(description, found->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  } else {
    pango_font_description_set_family(description, "sans-serif");
  }
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  return description;
}

void setLayoutFace(PangoLayout* layout, FontRegistry& registry, const std::string& face, double size) {
  PangoFontDescription* description = describeFace(registry, face, size);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
}

ClusterFaces shapeFallbackText(PangoLayout* layout, FontRegistry& registry, const std::string& face,
                               int* widened) {
  ClusterFaces faces = keepClustersWhole(layout, registry, face, deviceLanguageTag());
  const int grew = reshapeSplitEmoji(layout);
  if (widened) *widened = grew;
  return faces;
}

LineExtent lineExtent(PangoLayout* layout, FontRegistry& registry, const std::string& face, double size,
                      const std::string& family, const std::string& sample) {
  PangoFontDescription* description = describeFace(registry, face, size);
  if (!family.empty()) pango_font_description_set_family(description, family.c_str());
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_attributes(layout, nullptr);
  pango_layout_set_width(layout, -1);
  pango_layout_set_text(layout, sample.data(), static_cast<int>(sample.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  return {baseline, static_cast<double>(logical.height) / PANGO_SCALE - baseline};
}

}  // namespace platform::drawing
