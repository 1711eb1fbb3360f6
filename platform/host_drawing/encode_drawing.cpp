/*
 * Picks the renderer for a laid-out picture by its format. Only PNG uses `scale` and `steps`; PDF
 * is handled after the switch, so every path returns a value.
 */
#include "platform/host_drawing/encode_drawing.h"

#include "platform/drawing/renderer.h"

namespace platform::host_drawing {

Result<Data, std::string> encodeDrawing(const ui::LayoutResult& layout, host::DrawingFormat format,
                                        double scale, drawing::PngSteps* steps) {
  switch (format) {
    case host::DrawingFormat::png:
      return drawing::renderPngData(layout, scale, steps);
    case host::DrawingFormat::svg:
      return drawing::renderSvgData(layout);
    case host::DrawingFormat::pdf:
      break;
  }
  return drawing::renderPdfData(layout);
}

}  // namespace platform::host_drawing
