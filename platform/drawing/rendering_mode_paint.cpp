#include "platform/drawing/rendering_mode_paint.h"

#include <algorithm>
#include <cmath>

namespace platform::drawing {
namespace {

constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;

std::uint32_t byteOf(double component) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

// A premultiplied pixel of `color` at `alpha` (0..1).
std::uint32_t pixelOf(const ui::Color& color, double alpha) {
  return byteOf(alpha) << 24 | byteOf(color.red * alpha) << 16 | byteOf(color.green * alpha) << 8 |
         byteOf(color.blue * alpha);
}

}  // namespace

AccentMarks AccentMarks::within(const ui::LayoutNode& node) const {
  return {node.accentable.value_or(accentable), node.accentedRenderingMode.value_or(imageMode)};
}

Repaint paintRepaint(const ui::PresentationRendering& rendering, const AccentMarks& marks) {
  switch (rendering.mode) {
    case ui::WidgetRenderingMode::accented:
      return {Repaint::Kind::solid, marks.accentable ? rendering.accentGroup : rendering.defaultGroup};
    case ui::WidgetRenderingMode::vibrant:
      return {Repaint::Kind::luminanceToShade, rendering.monochrome};
    case ui::WidgetRenderingMode::fullColor:
      break;
  }
  return {};
}

Repaint imageRepaint(const ui::PresentationRendering& rendering, const AccentMarks& marks) {
  if (rendering.mode != ui::WidgetRenderingMode::accented) return paintRepaint(rendering, marks);
  switch (marks.imageMode) {
    case ui::WidgetAccentedRenderingMode::fullColor:
      return {};
    case ui::WidgetAccentedRenderingMode::accented:
      return {Repaint::Kind::solid, rendering.accentGroup};
    case ui::WidgetAccentedRenderingMode::accentedDesaturated:
      return {Repaint::Kind::luminanceToAlpha, rendering.accentGroup};
    case ui::WidgetAccentedRenderingMode::desaturated:
      break;
  }
  return {Repaint::Kind::luminanceToAlpha, rendering.defaultGroup};
}

double luminanceOf(const ui::Color& color) {
  return kRedWeight * color.red + kGreenWeight * color.green + kBlueWeight * color.blue;
}

ui::Color repainted(const ui::Color& color, const Repaint& repaint) {
  const ui::Color& paint = repaint.color;
  switch (repaint.kind) {
    case Repaint::Kind::solid:
      return ui::Color::sRGB(paint.red, paint.green, paint.blue, color.opacity * paint.opacity);
    case Repaint::Kind::luminanceToAlpha:
      return ui::Color::sRGB(paint.red, paint.green, paint.blue,
                             luminanceOf(color) * color.opacity * paint.opacity);
    case Repaint::Kind::luminanceToShade: {
      const double shade = luminanceOf(color);
      return ui::Color::sRGB(paint.red * shade, paint.green * shade, paint.blue * shade, color.opacity);
    }
    case Repaint::Kind::asDrawn:
      break;
  }
  return color;
}

ui::AnyShapeStyle repainted(const ui::AnyShapeStyle& style, const Repaint& repaint) {
  if (repaint.kind == Repaint::Kind::asDrawn) return style;
  if (const auto* color = std::get_if<ui::Color>(&style.paint)) return repainted(*color, repaint);
  ui::LinearGradientStyle gradient = std::get<ui::LinearGradientStyle>(style.paint);
  for (auto& stop : gradient.gradient.stops) stop.color = repainted(stop.color, repaint);
  return gradient;
}

codecs::DecodedImage repainted(const codecs::DecodedImage& image, const Repaint& repaint) {
  if (repaint.kind == Repaint::Kind::asDrawn) return image;
  codecs::DecodedImage out{image.width, image.height, {}};
  out.pixels.reserve(image.pixels.size());
  for (std::uint32_t pixel : image.pixels) {
    const double alpha = (pixel >> 24) / 255.0;
    // Premultiplied components: their luminance is the colour's luminance times the alpha.
    const double weighted = (kRedWeight * ((pixel >> 16) & 0xff) + kGreenWeight * ((pixel >> 8) & 0xff) +
                             kBlueWeight * (pixel & 0xff)) /
                            255.0;
    const ui::Color& paint = repaint.color;
    switch (repaint.kind) {
      case Repaint::Kind::solid:
        out.pixels.push_back(pixelOf(paint, alpha * paint.opacity));
        break;
      case Repaint::Kind::luminanceToAlpha:
        out.pixels.push_back(pixelOf(paint, weighted * paint.opacity));
        break;
      default: {
        // As bright as the pixel was: the shade of a premultiplied pixel is already weighted by its alpha.
        const std::uint32_t a = pixel >> 24;
        out.pixels.push_back(a << 24 | byteOf(paint.red * weighted) << 16 |
                             byteOf(paint.green * weighted) << 8 | byteOf(paint.blue * weighted));
        break;
      }
    }
  }
  return out;
}

}  // namespace platform::drawing
