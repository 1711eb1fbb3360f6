#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/ui/color.h"

using cairo_t = struct _cairo;
using PangoLayout = struct _PangoLayout;

namespace platform::drawing {

// Draws lines of text, laying each one out once: a picture drawn in bands draws a line again in every band it
// reaches (five of them for a title on a small widget), and Pango's layout of the line and of its face's
// baseline is most of what drawing it costs. Keep one for one picture: the lines use the device language of
// the moment they are first drawn, and the thread's shared font registry, which a picture without text never
// makes.
class TextLineDrawer {
 public:
  TextLineDrawer() = default;
  ~TextLineDrawer();
  TextLineDrawer(const TextLineDrawer&) = delete;
  TextLineDrawer& operator=(const TextLineDrawer&) = delete;

  // Draws one line of text with its top left at (x, y) in the current user space of `cr`, in the paragraph
  // direction given, on the baseline of `face` whatever fallback faces the line takes.
  void draw(cairo_t* cr, const std::string& text, const std::string& face, double size, double x, double y,
            const ui::Color& color, bool rightToLeft);

 private:
  struct Line {
    PangoLayout* layout = nullptr;
    double baseline = 0;  // below the line's top
  };
  const Line& line(const std::string& text, const std::string& face, double size, bool rightToLeft);
  // The baseline of a face of the bundle, below the top of its line.
  double bundleBaseline(const std::string& face, double size);

  std::map<std::tuple<std::string, std::string, double, bool>, Line> lines_;
  std::map<std::pair<std::string, double>, double> baselines_;
};

}  // namespace platform::drawing
