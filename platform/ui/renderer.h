#pragma once

#include <filesystem>

#include "platform/codecs/decode_image.h"
#include "platform/ui/layout_node.h"

namespace platform::ui {

// Draws a laid-out presentation through Cairo (antialiased) into pixels at `scale` pixels per point:
// Cairo's ARGB32 layout, premultiplied, as `codecs::DecodedImage` holds it.
codecs::DecodedImage renderPixels(const LayoutResult& result, double scale = 3);

// The presentation as a PNG at `scale` (3 by default, the display scale of current phones).
bool renderPng(const LayoutResult& result, const std::filesystem::path& path, double scale = 3);
// The presentation as SVG in px units, one px per point.
bool renderSvg(const LayoutResult& result, const std::filesystem::path& path);
// The presentation as PDF, one PDF point per point, with fixed metadata dates so that files are reproducible.
bool renderPdf(const LayoutResult& result, const std::filesystem::path& path);

}  // namespace platform::ui
