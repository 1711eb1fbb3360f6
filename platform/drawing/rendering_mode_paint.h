#pragma once

// How the renderer repaints what a view draws in a widget rendering mode (appearance.h): colours, gradients
// and image pixels, with the layout result's colours and the marks on its nodes. Pure functions over values,
// so each rule can be checked without drawing.

#include "platform/codecs/decode_image.h"
#include "platform/ui/color.h"
#include "platform/ui/layout_node.h"
#include "platform/ui/shape_style.h"

namespace platform::drawing {

// One repainting rule and the colour it paints with.
struct Repaint {
  enum class Kind {
    asDrawn,           // untouched (full colour)
    solid,             // a template: the colour replaced, the alpha kept
    luminanceToAlpha,  // desaturated: the luminance becomes the alpha, drawn in the colour
    luminanceToShade,  // monochrome: the colour as bright as the luminance was, the alpha kept
  };
  Kind kind = Kind::asDrawn;
  ui::Color color;
};

// What marks a subtree carries down to its leaves (widgetAccentable, widgetAccentedRenderingMode).
struct AccentMarks {
  bool accentable = false;
  ui::WidgetAccentedRenderingMode imageMode = ui::WidgetAccentedRenderingMode::desaturated;

  // The marks beneath `node`: its own where it sets them, these otherwise.
  AccentMarks within(const ui::LayoutNode& node) const;
};

// The rule for shapes, colours, gradients and text, and the one for images, under `marks`.
Repaint paintRepaint(const ui::PresentationRendering& rendering, const AccentMarks& marks);
Repaint imageRepaint(const ui::PresentationRendering& rendering, const AccentMarks& marks);

// The Rec. 709 luminance of the sRGB components as they are (not linearised): the weights the platform's
// luminance-to-alpha filter uses.
double luminanceOf(const ui::Color& color);

ui::Color repainted(const ui::Color& color, const Repaint& repaint);
ui::AnyShapeStyle repainted(const ui::AnyShapeStyle& style, const Repaint& repaint);
// Premultiplied ARGB pixels, as `codecs::DecodedImage` holds them.
codecs::DecodedImage repainted(const codecs::DecodedImage& image, const Repaint& repaint);

}  // namespace platform::drawing
