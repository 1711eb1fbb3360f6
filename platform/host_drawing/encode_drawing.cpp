// Encoding needs Cairo: it lives with the drawing commands, apart from the rest of drawing.h, so that the
// host's light half (timeline requests) links no drawing library.
#include "platform/drawing/renderer.h"
#include "platform/host/drawing.h"

namespace platform::host {

Result<Data, std::string> encodeDrawing(const ui::LayoutResult& layout, DrawingFormat format, double scale,
                                        drawing::PngSteps* steps) {
  switch (format) {
    case DrawingFormat::png:
      return drawing::renderPngData(layout, scale, steps);
    case DrawingFormat::svg:
      return drawing::renderSvgData(layout);
    case DrawingFormat::pdf:
      break;
  }
  return drawing::renderPdfData(layout);
}

}  // namespace platform::host
