#pragma once

#include <filesystem>
#include <optional>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/data.h"
#include "platform/ui/layout_node.h"

namespace platform::ui {

// Draws a laid-out presentation through Cairo (antialiased) into pixels at `scale` pixels per point:
// Cairo's ARGB32 layout, premultiplied, as `codecs::DecodedImage` holds it.
codecs::DecodedImage renderPixels(const LayoutResult& result, double scale = 3);

// Seconds a PNG took to draw and to compress (bands are drawn and compressed in turn), for a server's
// metrics.
struct PngSteps {
  double drawSeconds = 0;
  double encodeSeconds = 0;
};

// The bytes of the files below, for a host that answers with them instead of writing a file; the files hold
// exactly these bytes. None when the drawing fails.
std::optional<Data> renderPngData(const LayoutResult& result, double scale = 3, PngSteps* steps = nullptr);
std::optional<Data> renderSvgData(const LayoutResult& result);
std::optional<Data> renderPdfData(const LayoutResult& result);

// The presentation as a PNG at `scale` (3 by default, the display scale of current phones).
bool renderPng(const LayoutResult& result, const std::filesystem::path& path, double scale = 3);
// The presentation as SVG in px units, one px per point.
bool renderSvg(const LayoutResult& result, const std::filesystem::path& path);
// The presentation as PDF, one PDF point per point, with fixed metadata dates so that files are reproducible.
bool renderPdf(const LayoutResult& result, const std::filesystem::path& path);

}  // namespace platform::ui
