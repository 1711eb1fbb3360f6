#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pango.h>
#include <pango/pangofc-font.h>

#include <set>
#include <string>
#include <vector>

#include "platform/drawing/fallback_font_files.h"
#include "platform/drawing/fallback_fonts.h"
#include "platform/drawing/font_registry.h"
#include "platform/drawing/pango_setup.h"

namespace platform::ui {
namespace {

// What Pango made of a text: each run's bytes, the file and face index drawing it, and every glyph with its
// advance.
std::string shaped(PangoFontMap* map, const std::string& language, const std::string& family,
                   const std::string& text) {
  PangoContext* context = pango_font_map_create_context(map);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_language(context, pango_language_from_string(language.c_str()));
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_from_string(family.c_str());
  pango_font_description_set_absolute_size(description, 17 * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  std::string out;
  for (GSList* runs = pango_layout_get_line_readonly(layout, 0)->runs; runs; runs = runs->next) {
    const auto* run = static_cast<PangoGlyphItem*>(runs->data);
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font));
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(pattern, FC_FILE, 0, &file);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    out += text.substr(static_cast<std::size_t>(run->item->offset),
                       static_cast<std::size_t>(run->item->length)) +
           " " + reinterpret_cast<const char*>(file) + "#" + std::to_string(index) + ":";
    // Pango measures a font's average character by laying out its language's sample text with the font's
    // own map (and breaks lines by it).
    PangoFontMetrics* metrics =
        pango_font_get_metrics(run->item->analysis.font, run->item->analysis.language);
    out += " ~" + std::to_string(pango_font_metrics_get_approximate_char_width(metrics)) + "/" +
           std::to_string(pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    for (int i = 0; i < run->glyphs->num_glyphs; ++i)
      out += " " + std::to_string(run->glyphs->glyphs[i].glyph) + "/" +
             std::to_string(run->glyphs->glyphs[i].geometry.width);
    out += "\n";
  }
  g_object_unref(layout);
  g_object_unref(context);
  return out;
}

// A map of only the families a text needs draws it exactly as the whole chain does: every run in the same
// face, every glyph the same, in the scripts, emoji and CJK languages whose faces fontconfig's rules move.
TEST(FallbackMap, TheFamiliesATextNeedsDrawItAsTheWholeChain) {
  const drawing::FontRegistry& registry = drawing::FontRegistry::shared();
  std::vector<std::filesystem::path> bundle;
  for (const auto& face : registry.faces()) bundle.emplace_back(face.file);
  drawing::FallbackChain chain = drawing::readFallbackChain(drawing::pinnedFallbackFiles());
  ASSERT_GT(chain.families.size(), 100u);
  std::set<std::string> all;
  for (const auto& family : chain.families) all.insert(family.family);

  struct Case {
    const char* language;
    const char* family;
    const char* text;
  };
  const Case cases[] = {
      {"ar", "Inter", "مئة عام من العزلة ١٢٣ 12"},
      {"ur", "Inter", "اردو ادب ٹ ے"},
      {"ja", "Inter", "ノルウェイの森 2026年 Deep"},
      {"ja", "Inter", "123 - 45"},
      {"ar", "Inter", "12 - 34"},
      {"th", "Inter", "12 - 34"},
      {"en", "Inter", "Война ∑"},
      {"ja", "Noto Sans Arabic", "「森」、。"},
      {"zh-tw", "Noto Sans Arabic", "「」、。"},
      {"zh-tw", "Inter", "紅樓夢 abc"},
      {"ko", "Inter", "채식주의자 漢字"},
      {"en", "Inter", "漢字 かな Deep"},
      {"en", "Inter", "Atomic 📚 👍🏽 🇯🇵 1️⃣ ©"},
      {"hi", "Inter", "गोदान 12"},
      {"th", "Inter", "สี่แผ่นดิน ๑๒"},
      {"en", "Inter", "ፍቅር እስከ መቃብር ∑ ₿ ♫"},
      {"en", "Noto Nastaliq Urdu", "اردو"},
      {"en", "Noto Sans Tamil", "பலவகை 12"},
      {"en", "emoji", "❤️ 12"},
  };
  for (const Case& c : cases) {
    // Each case on fresh maps: a font's metrics, once measured, are kept by its map.
    FcConfig* whole = drawing::makeFallbackConfig(bundle, chain, all);
    PangoFontMap* wholeMap = drawing::newFontMap(whole);
    std::set<std::string> needed = drawing::familiesFor(chain, c.text, c.language);
    const std::set<std::string> measuring =
        drawing::familiesFor(chain, drawing::metricsSamples(c.text, c.language), c.language);
    needed.insert(measuring.begin(), measuring.end());
    EXPECT_LT(needed.size(), 16u) << c.text;
    FcConfig* few = drawing::makeFallbackConfig(bundle, chain, needed);
    PangoFontMap* fewMap = drawing::newFontMap(few);
    const std::string expected = shaped(wholeMap, c.language, c.family, c.text);
    EXPECT_EQ(shaped(fewMap, c.language, c.family, c.text), expected) << c.language << " " << c.text;
    EXPECT_NE(expected.find("/usr/share/fonts/"), std::string::npos) << "no fallback face in " << c.text;
    g_object_unref(fewMap);
    FcConfigDestroy(few);
    g_object_unref(wholeMap);
    FcConfigDestroy(whole);
  }
  for (auto& family : chain.families) FcCharSetDestroy(family.coverage);
  for (auto& family : chain.languageFamilies) FcCharSetDestroy(family.face.coverage);
  FcFontSetDestroy(chain.faces);
}

// A face of the bundle has the same line in the bundle's map as in a fallback map, whatever language the
// fallback map's runs are in: the text drawer and the measurer take a bundle face's baseline and line extent
// from the bundle's map.
TEST(FallbackMap, ABundleFaceHasTheSameLineInTheBundlesMap) {
  drawing::FontRegistry& registry = drawing::FontRegistry::shared();
  ASSERT_FALSE(registry.faces().empty());
  auto extentIn = [&](PangoFontMap* map, const char* language, const std::string& face, double size) {
    PangoContext* context = pango_font_map_create_context(map);
    pango_context_set_round_glyph_positions(context, FALSE);
    if (language) pango_context_set_language(context, pango_language_from_string(language));
    PangoLayout* layout = pango_layout_new(context);
    const drawing::LineExtent extent = drawing::lineExtent(layout, registry, face, size, "", "X");
    g_object_unref(layout);
    g_object_unref(context);
    return extent;
  };
  struct Case {
    const char* language;
    const char* text;  // what the fallback map is made for
  };
  const Case cases[] = {
      {"ar", "مئة عام"}, {"ur", "اردو ادب"},  {"ja", "ノルウェイの森"}, {"th", "สี่แผ่นดิน"}, {"hi", "गोदान"},
      {"he", "שלום"},    {"zh-cn", "红楼梦"}, {"ko", "채식주의자"},     {"en", "📚 ∑"},
  };
  for (const Case& c : cases) {
    PangoFontMap* fallback = registry.fallbackFontMap(c.text);
    for (const auto& face : registry.faces()) {
      for (double size : {11.0, 14.5, 17.0, 24.0, 41.0}) {
        const drawing::LineExtent own = extentIn(registry.fontMap(), nullptr, face.postscriptName, size);
        const drawing::LineExtent there = extentIn(fallback, c.language, face.postscriptName, size);
        EXPECT_EQ(there.ascent, own.ascent) << c.language << " " << face.postscriptName << " " << size;
        EXPECT_EQ(there.descent, own.descent) << c.language << " " << face.postscriptName << " " << size;
        EXPECT_GT(own.ascent, size / 2) << face.postscriptName;
      }
    }
  }
}

}  // namespace
}  // namespace platform::ui
