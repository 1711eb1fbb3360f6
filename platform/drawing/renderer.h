#pragma once

#include <filesystem>
#include <string>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/data.h"
#include "platform/foundation/result.h"
#include "platform/ui/layout_node.h"

namespace platform::drawing {

// Draws a laid-out presentation through Cairo (antialiased) into pixels at `scale` pixels per point:
// Cairo's ARGB32 layout, premultiplied, as `codecs::DecodedImage` holds it.
codecs::DecodedImage renderPixels(const ui::LayoutResult& result, double scale = 3);

// Seconds a PNG took to draw and to compress (bands are drawn and compressed in turn), for a server's
// metrics.
struct PngSteps {
  double drawSeconds = 0;
  double encodeSeconds = 0;
};

// The bytes of the files below, for a host that answers with them instead of writing a file; the files hold
// exactly these bytes. A failure says what stopped the drawing (Cairo's status, or the PNG encoder).
Result<Data, std::string> renderPngData(const ui::LayoutResult& result, double scale = 3,
                                        PngSteps* steps = nullptr);
Result<Data, std::string> renderSvgData(const ui::LayoutResult& result);
Result<Data, std::string> renderPdfData(const ui::LayoutResult& result);

// The presentation as a PNG at `scale` (3 by default, the display scale of current phones).
Result<void, std::string> renderPng(const ui::LayoutResult& result, const std::filesystem::path& path,
                                    double scale = 3);
// The presentation as SVG in px units, one px per point.
Result<void, std::string> renderSvg(const ui::LayoutResult& result, const std::filesystem::path& path);
// The presentation as PDF, one PDF point per point, with fixed metadata dates so that files are reproducible.
Result<void, std::string> renderPdf(const ui::LayoutResult& result, const std::filesystem::path& path);

}  // namespace platform::drawing
