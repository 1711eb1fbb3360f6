#pragma once

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/ui/text_measurer.h"

using PangoContext = struct _PangoContext;
using PangoLayout = struct _PangoLayout;

namespace platform::drawing {

class FontRegistry;

// Real metrics from Pango over the application font set: 72 dpi, hinting off, hint metrics off,
// unrounded glyph positions, so numbers do not depend on the drawing scale.
class PangoTextMeasurer : public ui::TextMeasurer {
 public:
  explicit PangoTextMeasurer(FontRegistry& registry);
  ~PangoTextMeasurer() override;
  PangoTextMeasurer(const PangoTextMeasurer&) = delete;
  PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

  std::string resolveFace(const std::string& faceAsked) override;
  double lineHeight(const std::string& face, double size) override;
  double textLineHeight(std::string_view text, const std::string& face, double size) override;
  std::vector<ui::LineRange> breakLines(std::string_view text, const std::string& face, double size,
                                        std::optional<double> maxWidth) override;
  double lineWidth(std::string_view line, const std::string& face, double size) override;
  ui::TextFonts lineFonts(std::string_view line, const std::string& face, double size) override;

 private:
  // The layout of a fallback map with the families `text` needs, in the device's language.
  PangoLayout* fallbackLayout(std::string_view text);
  // The layout that holds `text` for measuring: the bundle's own map's when the face covers the text, else
  // a fallback one. A text the chain draws keeps each grapheme cluster in one face (cluster_shaping.h);
  // `widened` gets how much wider its emoji became when shaped again.
  PangoLayout* prepare(std::string_view text, const std::string& face, double size,
                       std::optional<double> maxWidth, int* widened = nullptr);
  void rememberWidth(std::string_view line, const std::string& face, double size, double width);

  FontRegistry& registry_;
  std::mutex mutex_;
  PangoLayout* layout_ = nullptr;
  PangoLayout* fallbackLayout_ = nullptr;
  // Every cache keys on the device's language too: it picks the fallback faces (CJK by locale, Nastaliq in
  // Urdu) and so the widths and breaks.
  std::map<std::tuple<std::string, std::string, double, std::string>, double> widths_;
  std::map<std::tuple<std::string, double, std::string>, double> lineHeights_;
  // Breaks found, by language, face, size, width and text: a text is broken again at every scale step, by
  // both passes of a Live Activity and by every render of the same entry in a process.
  std::unordered_map<std::string, std::vector<ui::LineRange>> breaks_;
  std::size_t breakBytes_ = 0;
};

// The calling thread's Pango measurer over its registry of the main bundle's fonts (see
// FontRegistry::shared).
ui::TextMeasurer& sharedPangoMeasurer();

}  // namespace platform::drawing
