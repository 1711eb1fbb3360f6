#pragma once

// A laid-out picture as the bytes of a file. Encoding needs Cairo, so it lives with the drawing commands,
// apart from the rest of the "inputs → picture" path (platform/host/drawing.h): the host's light half
// (timeline requests) links no drawing library.

#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/result.h"
#include "platform/host/drawing.h"
#include "platform/ui/layout.h"

namespace platform::drawing {
struct PngSteps;
}  // namespace platform::drawing

namespace platform::host_drawing {

// The bytes of a drawing in `format` (PNG at `scale` pixels per point), or what stopped the drawing;
// `steps`, when given, gets a PNG's drawing and compressing times.
Result<Data, std::string> encodeDrawing(const ui::LayoutResult& layout, host::DrawingFormat format,
                                        double scale, drawing::PngSteps* steps = nullptr);

}  // namespace platform::host_drawing
