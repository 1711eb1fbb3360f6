#include "platform/host_drawing/encode_drawing.h"

#include "platform/drawing/renderer.h"

namespace platform::host {

Result<Data, std::string> encodeDrawing(const ui::LayoutResult& layout, DrawingFormat format, double scale,
                                        ui::PngSteps* steps) {
  switch (format) {
    case DrawingFormat::png:
      return ui::renderPngData(layout, scale, steps);
    case DrawingFormat::svg:
      return ui::renderSvgData(layout);
    case DrawingFormat::pdf:
      break;
  }
  return ui::renderPdfData(layout);
}

}  // namespace platform::host
