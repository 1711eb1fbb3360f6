/*
 * Measures and breaks text with Pango for layout, and draws single lines through Cairo. The
 * measurer reuses one Pango layout for every question: a query takes the lock, looks in its cache,
 * and on a miss loads the layout through `prepare` and reads the extents or lines back. Drawing
 * builds its own context and layout instead, but shares the same font options and face
 * description, so drawn text agrees with measured text.
 */
#include "platform/ui/pango_text.h"

#include <pango/pangocairo.h>

#include "platform/ui/font_registry.h"

namespace platform::ui {
namespace {

void configure(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // Pango's default is 96 dpi, which would draw 18 points as 24 pixels.
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_round_glyph_positions(context, FALSE);
}

// The caller owns the description and must free it. A face the registry does not know falls back
// to the generic sans-serif family, so text still gets a font.
PangoFontDescription* describe(FontRegistry& registry, const std::string& face, double size) {
  PangoFontDescription* description = pango_font_description_new();
  if (const FontFace* found = registry.face(face)) {
    pango_font_description_set_family(description, found->family.c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(found->weight));
    pango_font_description_set_style(description, found->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  } else {
    pango_font_description_set_family(description, "sans-serif");
  }
  // Pango counts in units of 1/1024, so size 18 is stored as 18432.
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  return description;
}

// Keys of the break cache: everything the breaks depend on, the text last.
std::string breakKey(std::string_view text, const std::string& face, double size,
                     std::optional<double> maxWidth) {
  // The zero byte ends the face name and the two doubles have a fixed length, so the text can
  // follow without a separator. An absent width is written as -1.
  std::string key = face;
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

PangoTextMeasurer::PangoTextMeasurer(FontRegistry& registry) : registry_(registry) {
  context_ = pango_font_map_create_context(registry_.fontMap());
  configure(context_);
  layout_ = pango_layout_new(context_);
}

PangoTextMeasurer::~PangoTextMeasurer() {
  g_object_unref(layout_);
  g_object_unref(context_);
}

std::string PangoTextMeasurer::resolveFace(const std::string& faceAsked) {
  return registry_.resolve(faceAsked);
}

// Callers hold `mutex_`, since this overwrites the shared layout. Font, text, wrap and width are
// all set each time, so nothing carries over from the previous query; a width of -1 turns wrapping
// off.
void PangoTextMeasurer::prepare(std::string_view text, const std::string& face, double size,
                                std::optional<double> maxWidth) {
  PangoFontDescription* description = describe(registry_, face, size);
  pango_layout_set_font_description(layout_, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_width(layout_, maxWidth ? static_cast<int>(*maxWidth * PANGO_SCALE) : -1);
}

double PangoTextMeasurer::lineHeight(const std::string& face, double size) {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(face, size);
  if (auto found = lineHeights_.find(key); found != lineHeights_.end()) return found->second;
  // The logical height comes from the font rather than the ink of the letter, so one sample stands
  // for the face and size.
  prepare("X", face, size, std::nullopt);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  double height = static_cast<double>(logical.height) / PANGO_SCALE;
  lineHeights_[key] = height;
  return height;
}

std::vector<LineRange> PangoTextMeasurer::breakLines(std::string_view text, const std::string& face,
                                                     double size, std::optional<double> maxWidth) {
  std::lock_guard lock(mutex_);
  std::string key = breakKey(text, face, size, maxWidth);
  if (auto found = breaks_.find(key); found != breaks_.end()) return found->second;
  prepare(text, face, size, maxWidth);
  std::vector<LineRange> lines;
  int count = pango_layout_get_line_count(layout_);
  for (int i = 0; i < count; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, i);
    // Pango's indices are byte offsets into the UTF-8 text, and a line's length leaves out its
    // paragraph break: "ab\ncd" without a width gives 0 to 2 and 3 to 5. Empty text still gives
    // one empty line.
    auto start = static_cast<std::size_t>(line->start_index);
    lines.push_back({start, start + static_cast<std::size_t>(line->length)});
  }
  if (!maxWidth) {
    // Laid out exactly as `lineWidth` lays it out: its width comes free, and a line-limited title at an
    // infinite proposal (a stack learning its flexibility) is shaped once, not twice.
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    rememberWidth(text, face, size, static_cast<double>(logical.width) / PANGO_SCALE);
  }
  // The whole cache goes at once and its byte count with it, so the two stay in step. A single key
  // above the bound is still stored, after the clearing.
  if (breakBytes_ + key.size() > kMaxBreakBytes) {
    breaks_.clear();
    breakBytes_ = 0;
  }
  // The size has to be read before the key is moved into the map.
  breakBytes_ += key.size();
  breaks_.emplace(std::move(key), lines);
  return lines;
}

double PangoTextMeasurer::lineWidth(std::string_view line, const std::string& face, double size) {
  std::lock_guard lock(mutex_);
  auto key = std::make_tuple(std::string(line), face, size);
  if (auto found = widths_.find(key); found != widths_.end()) return found->second;
  prepare(line, face, size, std::nullopt);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  double width = static_cast<double>(logical.width) / PANGO_SCALE;
  rememberWidth(line, face, size, width);
  return width;
}

// Takes no lock itself: both callers already hold `mutex_`.
void PangoTextMeasurer::rememberWidth(std::string_view line, const std::string& face, double size,
                                      double width) {
  // The check runs before the insertion, so the map holds at most 4097 widths.
  if (widths_.size() > 4096) widths_.clear();
  widths_[std::make_tuple(std::string(line), face, size)] = width;
}

TextMeasurer& sharedPangoMeasurer() {
  // Created on first use and never deleted, so it stays usable while other statics are destroyed
  // at exit.
  static PangoTextMeasurer* measurer = new PangoTextMeasurer(FontRegistry::shared());
  return *measurer;
}

void drawTextLine(cairo_t* cr, FontRegistry& registry, const std::string& text, const std::string& face,
                  double size, double x, double y, const Color& color) {
  PangoContext* context = pango_font_map_create_context(registry.fontMap());
  configure(context);
  // Matches the context to the current transformation and target of `cr`, so it must come before
  // the layout is shaped and shown.
  pango_cairo_update_context(cr, context);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = describe(registry, face, size);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.opacity);
  // The point is the top left of the layout's logical rectangle, not the baseline.
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  g_object_unref(context);
}

}  // namespace platform::ui
