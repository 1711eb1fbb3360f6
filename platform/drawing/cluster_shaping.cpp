#include "platform/drawing/cluster_shaping.h"

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/drawing/code_points.h"
#include "platform/drawing/font_registry.h"
#include "platform/foundation/unicode.h"

namespace platform::drawing {
namespace {

constexpr char32_t kDottedCircle = 0x25CC;

// Letters of the Arabic script that Urdu has and Arabic and Persian lack (ٹ ڈ ڑ ں ے ۓ): text that holds one
// is Urdu (or a language written like it, in Nastaliq too) whatever the device's language.
bool isUrduLetter(char32_t c) {
  return c == 0x0679 || c == 0x0688 || c == 0x0691 || c == 0x06BA || c == 0x06D2 || c == 0x06D3;
}

bool coversAll(const FcCharSet* set, const std::vector<char32_t>& characters) {
  return set && std::all_of(characters.begin(), characters.end(),
                            [&](char32_t c) { return FcCharSetHasChar(set, c) != 0; });
}

// Scripts whose face the device's language picks (fontconfig's rules in fallback_fonts.cpp).
bool isCjkScript(std::string_view script) {
  return script == "Hani" || script == "Hira" || script == "Kana" || script == "Hang" || script == "Bopo";
}

FcPattern* patternOf(PangoFont* font) {
  return font && PANGO_IS_FC_FONT(font) ? pango_fc_font_get_pattern(PANGO_FC_FONT(font)) : nullptr;
}

bool isColourFont(PangoFont* font) {
  FcPattern* pattern = patternOf(font);
  FcBool colour = FcFalse;
  return pattern && FcPatternGetBool(pattern, FC_COLOR, 0, &colour) == FcResultMatch && colour;
}

template <class Visit>
void forEachRun(PangoLayout* layout, Visit visit) {
  for (GSList* lines = pango_layout_get_lines_readonly(layout); lines; lines = lines->next) {
    for (GSList* runs = static_cast<PangoLayoutLine*>(lines->data)->runs; runs; runs = runs->next)
      visit(*static_cast<PangoGlyphItem*>(runs->data));
  }
}

}  // namespace

ClusterFaces clusterFaces(std::string_view text, const FontRegistry& registry, const std::string& face,
                          const std::string& languageTag) {
  ClusterFaces result;
  const FcCharSet* bundle = registry.bundleCoverage(face);
  const auto& families = registry.fallbackFamilies();
  const std::string language = languageTag.substr(0, languageTag.find('-'));
  std::vector<char32_t> all = codePoints(text);
  const bool urduText = std::any_of(all.begin(), all.end(), isUrduLetter);

  // The family Pango picks for one character: the face asked for, then the chain in order.
  auto pangoPick = [&](char32_t c) -> const std::string* {
    if (bundle && FcCharSetHasChar(bundle, c)) return &face;
    const FallbackFamily* first = registry.firstFallbackFamily(c);
    return first ? &first->family : nullptr;
  };
  auto chooseFamily = [&](const GraphemeCluster& cluster, const std::vector<char32_t>& glyphs,
                          bool& byLanguage) -> const std::string* {
    for (const auto& wanted : registry.languageFamilies()) {
      bool asked = wanted.language == language || (wanted.language == "ur" && urduText);
      if (asked && wanted.script == cluster.script && coversAll(wanted.face.coverage, glyphs)) {
        byLanguage = true;
        result.languageSample = wanted.sample;
        return &wanted.face.family;
      }
    }
    std::string own = "Noto Sans " + std::string(cluster.scriptName);
    std::replace(own.begin(), own.end(), '_', ' ');
    for (const auto& family : families)
      if (family.family == own && coversAll(family.coverage, glyphs)) return &family.family;
    for (const auto& family : families)
      if (coversAll(family.coverage, glyphs)) return &family.family;
    return nullptr;
  };

  for (const GraphemeCluster& cluster : graphemeClusters(text)) {
    if (cluster.script == "Zyyy" || cluster.script == "Zinh" || isCjkScript(cluster.script)) continue;
    std::vector<char32_t> glyphs = codePoints(text.substr(cluster.start, cluster.end - cluster.start));
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(), [](char32_t c) { return !drawsGlyph(c); }),
                 glyphs.end());
    if (glyphs.empty() || coversAll(bundle, glyphs)) continue;
    bool byLanguage = false;
    const std::string* chosen = chooseFamily(cluster, glyphs, byLanguage);
    if (!chosen || std::all_of(glyphs.begin(), glyphs.end(), [&](char32_t c) {
          const std::string* picked = pangoPick(c);
          return picked && *picked == *chosen;
        }))
      continue;
    if (byLanguage) result.languageFamily = *chosen;
    if (!result.ranges.empty() && result.ranges.back().family == *chosen &&
        result.ranges.back().end == cluster.start) {
      result.ranges.back().end = cluster.end;
    } else {
      result.ranges.push_back({cluster.start, cluster.end, *chosen});
    }
  }
  return result;
}

ClusterFaces keepClustersWhole(PangoLayout* layout, const FontRegistry& registry, const std::string& face,
                               const std::string& languageTag) {
  ClusterFaces faces = clusterFaces(pango_layout_get_text(layout), registry, face, languageTag);
  if (faces.ranges.empty()) {
    pango_layout_set_attributes(layout, nullptr);
    return faces;
  }
  PangoAttrList* attributes = pango_attr_list_new();
  for (const auto& range : faces.ranges) {
    PangoAttribute* family = pango_attr_family_new(range.family.c_str());
    family->start_index = static_cast<guint>(range.start);
    family->end_index = static_cast<guint>(range.end);
    pango_attr_list_insert(attributes, family);
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  return faces;
}

int reshapeSplitEmoji(PangoLayout* layout) {
  const char* text = pango_layout_get_text(layout);
  const auto length = static_cast<int>(std::strlen(text));
  int widened = 0;
  forEachRun(layout, [&](PangoGlyphItem& run) {
    PangoAnalysis& analysis = run.item->analysis;
    if (analysis.script == PANGO_SCRIPT_COMMON || !isColourFont(analysis.font)) return;
    std::string_view piece(text + run.item->offset, static_cast<std::size_t>(run.item->length));
    if (static_cast<std::size_t>(run.glyphs->num_glyphs) <= graphemeClusters(piece).size()) return;
    int before = pango_glyph_string_get_width(run.glyphs);
    analysis.script = PANGO_SCRIPT_COMMON;
    pango_shape_with_flags(piece.data(), run.item->length, text, length, &analysis, run.glyphs,
                           PANGO_SHAPE_NONE);
    widened += pango_glyph_string_get_width(run.glyphs) - before;
  });
  return widened;
}

int brokenClusters(PangoLayout* layout) {
  std::string_view text = pango_layout_get_text(layout);
  std::vector<GraphemeCluster> clusters = graphemeClusters(text);
  std::vector<std::size_t> clusterAt(text.size() + 1, 0);
  for (std::size_t i = 0; i < clusters.size(); ++i)
    std::fill(clusterAt.begin() + static_cast<std::ptrdiff_t>(clusters[i].start),
              clusterAt.begin() + static_cast<std::ptrdiff_t>(clusters[i].end), i);
  std::vector<std::set<PangoFont*>> faces(clusters.size());
  std::vector<int> emojiGlyphs(clusters.size(), 0);
  std::vector<bool> broken(clusters.size(), false);
  forEachRun(layout, [&](PangoGlyphItem& run) {
    PangoFont* font = run.item->analysis.font;
    for (int b = run.item->offset; b < run.item->offset + run.item->length; ++b)
      faces[clusterAt[static_cast<std::size_t>(b)]].insert(font);
    hb_codepoint_t dotted = 0;
    bool hasDotted = font && hb_font_get_nominal_glyph(pango_font_get_hb_font(font), kDottedCircle, &dotted);
    bool colour = isColourFont(font);
    for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
      PangoGlyph glyph = run.glyphs->glyphs[i].glyph;
      std::size_t at = clusterAt[static_cast<std::size_t>(run.item->offset) +
                                 static_cast<std::size_t>(run.glyphs->log_clusters[i])];
      if (hasDotted && glyph == dotted) {
        std::string_view cluster = text.substr(clusters[at].start, clusters[at].end - clusters[at].start);
        if (cluster.find("\u25CC") == std::string_view::npos) broken[at] = true;
      }
      if (colour && glyph != PANGO_GLYPH_EMPTY) ++emojiGlyphs[at];
    }
  });
  int count = 0;
  for (std::size_t i = 0; i < clusters.size(); ++i)
    count += broken[i] || faces[i].size() > 1 || emojiGlyphs[i] > 1 ? 1 : 0;
  return count;
}

}  // namespace platform::drawing
