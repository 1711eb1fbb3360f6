#include "platform/drawing/pango_text.h"

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <memory>

#include "platform/drawing/cluster_shaping.h"
#include "platform/drawing/font_registry.h"
#include "platform/drawing/pango_setup.h"

namespace platform::drawing {
namespace {

// Keys of the break cache: everything the breaks depend on, the text last.
std::string breakKey(std::string_view text, const std::string& face, double size,
                     std::optional<double> maxWidth) {
  std::string key = deviceLanguageTag();
  key.push_back('\0');
  key += face;
  key.push_back('\0');
  double numbers[2] = {size, maxWidth.value_or(-1)};
  key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  key.append(text);
  return key;
}

// The break cache is emptied past this many bytes of keys: far above one presentation's texts, far below
// what would matter in a process's memory.
constexpr std::size_t kMaxBreakBytes = 1 << 20;

}  // namespace

PangoTextMeasurer::PangoTextMeasurer(FontRegistry& registry)
    : registry_(registry), layout_(newTextLayout(registry, std::nullopt)) {}

PangoTextMeasurer::~PangoTextMeasurer() {
  g_object_unref(layout_);
  if (fallbackLayout_) g_object_unref(fallbackLayout_);
}

std::string PangoTextMeasurer::resolveFace(const std::string& faceAsked) {
  return registry_.resolve(faceAsked);
}

PangoLayout* PangoTextMeasurer::fallbackLayout(std::string_view text) {
  // A text that needs a family the map lacks gets a layout of the map made with it (the old layout's map
  // goes with it).
  if (fallbackLayout_ && pango_context_get_font_map(pango_layout_get_context(fallbackLayout_)) !=
                             registry_.fallbackFontMap(text)) {
    g_object_unref(fallbackLayout_);
    fallbackLayout_ = nullptr;
  }
  if (!fallbackLayout_) fallbackLayout_ = newTextLayout(registry_, text);
  // The device's language may have changed since (a server's requests each bring their own).
  useDeviceLanguage(pango_layout_get_context(fallbackLayout_));
  return fallbackLayout_;
}

PangoLayout* PangoTextMeasurer::prepare(std::string_view text, const std::string& face, double size,
                                        std::optional<double> maxWidth, int* widened) {
  PangoLayout* layout = layout_;
  bool fallback = registry_.needsFallback(text, face);
  if (fallback) layout = fallbackLayout(text);
  setLayoutFace(layout, registry_, face, size);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout, maxWidth ? static_cast<int>(*maxWidth * PANGO_SCALE) : -1);
  if (fallback) shapeFallbackText(layout, registry_, face, widened);
  return layout;
}

double PangoTextMeasurer::lineHeight(const std::string& face, double size) {
  std::lock_guard lock(mutex_);
  auto key = std::make_tuple(face, size, deviceLanguageTag());
  if (auto found = lineHeights_.find(key); found != lineHeights_.end()) return found->second;
  PangoLayout* layout = prepare("X", face, size, std::nullopt);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double height = static_cast<double>(logical.height) / PANGO_SCALE;
  lineHeights_[key] = height;
  return height;
}

double PangoTextMeasurer::textLineHeight(std::string_view text, const std::string& face, double size) {
  double height = lineHeight(face, size);
  if (!registry_.needsFallback(text, face)) return height;
  ClusterFaces faces = clusterFaces(text, registry_, face, deviceLanguageTag());
  if (faces.languageFamily.empty()) return height;
  std::lock_guard lock(mutex_);
  auto key = std::make_tuple(face + '\n' + faces.languageFamily, size, deviceLanguageTag());
  if (auto found = lineHeights_.find(key); found != lineHeights_.end()) return found->second;
  // Nastaliq reaches far above and below Naskh: the line holds both the face's extent and the family's.
  // A bundle face's own extent comes from the bundle's map, as lineHeight's does (text_drawing.cpp says why).
  LineExtent own = lineExtent(registry_.bundleCoverage(face) ? layout_ : fallbackLayout(text), registry_,
                              face, size, "", "X");
  LineExtent asked =
      lineExtent(fallbackLayout(text), registry_, face, size, faces.languageFamily, faces.languageSample);
  double needed = std::max(own.ascent, asked.ascent) + std::max(own.descent, asked.descent);
  lineHeights_[key] = needed;
  return needed;
}

std::vector<ui::LineRange> PangoTextMeasurer::breakLines(std::string_view text, const std::string& face,
                                                         double size, std::optional<double> maxWidth) {
  std::lock_guard lock(mutex_);
  std::string key = breakKey(text, face, size, maxWidth);
  if (auto found = breaks_.find(key); found != breaks_.end()) return found->second;
  int widened = 0;
  PangoLayout* layout = prepare(text, face, size, maxWidth, &widened);
  std::vector<ui::LineRange> lines;
  int count = pango_layout_get_line_count(layout);
  for (int i = 0; i < count; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
    auto start = static_cast<std::size_t>(line->start_index);
    lines.push_back({start, start + static_cast<std::size_t>(line->length)});
  }
  if (!maxWidth) {
    // Laid out exactly as `lineWidth` lays it out: its width comes free, and a line-limited title at an
    // infinite proposal (a stack learning its flexibility) is shaped once, not twice.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    rememberWidth(text, face, size, static_cast<double>(logical.width + widened) / PANGO_SCALE);
  }
  if (breakBytes_ + key.size() > kMaxBreakBytes) {
    breaks_.clear();
    breakBytes_ = 0;
  }
  breakBytes_ += key.size();
  breaks_.emplace(std::move(key), lines);
  return lines;
}

double PangoTextMeasurer::lineWidth(std::string_view line, const std::string& face, double size) {
  std::lock_guard lock(mutex_);
  auto key = std::make_tuple(std::string(line), face, size, deviceLanguageTag());
  if (auto found = widths_.find(key); found != widths_.end()) return found->second;
  int widened = 0;
  PangoLayout* layout = prepare(line, face, size, std::nullopt, &widened);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double width = static_cast<double>(logical.width + widened) / PANGO_SCALE;
  rememberWidth(line, face, size, width);
  return width;
}

void PangoTextMeasurer::rememberWidth(std::string_view line, const std::string& face, double size,
                                      double width) {
  if (widths_.size() > 4096) widths_.clear();
  widths_[std::make_tuple(std::string(line), face, size, deviceLanguageTag())] = width;
}

ui::TextFonts PangoTextMeasurer::lineFonts(std::string_view line, const std::string& face, double size) {
  if (line.empty()) return {};
  // A face with a glyph for every character draws the whole line: Pango takes the first face of the set
  // that has one, and the face asked for comes first.
  if (!registry_.needsFallback(line, face)) {
    const FontFace* found = registry_.face(face);
    return {{{std::string(line), face, found ? found->file : ""}}, 0};
  }
  std::lock_guard lock(mutex_);
  PangoLayout* layout = prepare(line, face, size, std::nullopt);
  // Runs come in visual order, right-to-left ones reversed; the dump lists them as the text reads.
  struct Piece {
    int offset;
    int length;
    PangoFont* font;
  };
  std::vector<Piece> pieces;
  for (GSList* lines = pango_layout_get_lines_readonly(layout); lines; lines = lines->next) {
    for (GSList* runs = static_cast<PangoLayoutLine*>(lines->data)->runs; runs; runs = runs->next) {
      const PangoItem* item = static_cast<PangoGlyphItem*>(runs->data)->item;
      pieces.push_back({item->offset, item->length, item->analysis.font});
    }
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  ui::TextFonts fonts;
  for (const Piece& piece : pieces) {
    ui::TextRun run{std::string(line.substr(static_cast<std::size_t>(piece.offset),
                                            static_cast<std::size_t>(piece.length))),
                    "", ""};
    if (piece.font && PANGO_IS_FC_FONT(piece.font)) {
      FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(piece.font));
      FcChar8* value = nullptr;
      if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch)
        run.face = reinterpret_cast<const char*>(value);
      if (FcPatternGetString(pattern, FC_FILE, 0, &value) == FcResultMatch)
        run.file = reinterpret_cast<const char*>(value);
    }
    fonts.append({{std::move(run)}, 0});
  }
  fonts.missingGlyphs = pango_layout_get_unknown_glyphs_count(layout);
  fonts.brokenClusters = brokenClusters(layout);
  return fonts;
}

ui::TextMeasurer& sharedPangoMeasurer() {
  // Made after the thread's registry, so released before it.
  thread_local std::unique_ptr<PangoTextMeasurer> measurer =
      std::make_unique<PangoTextMeasurer>(FontRegistry::shared());
  return *measurer;
}

}  // namespace platform::drawing
