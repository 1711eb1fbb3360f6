#pragma once

#include <string>

#include "platform/ui/color.h"

using cairo_t = struct _cairo;

namespace platform::ui {

class FontRegistry;

// Draws one line of text with its top left at (x, y) in the current user space of `cr`, in the paragraph
// direction given, on the baseline of `face` whatever fallback faces the line takes.
void drawTextLine(cairo_t* cr, FontRegistry& registry, const std::string& text, const std::string& face,
                  double size, double x, double y, const Color& color, bool rightToLeft);

}  // namespace platform::ui
