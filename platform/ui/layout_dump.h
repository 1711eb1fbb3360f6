#pragma once

#include "platform/foundation/json_fwd.h"
#include "platform/ui/layout_node.h"

namespace platform::ui {

// A colour as "#RRGGBBAA".
std::string hexString(const Color& color);

// The layout as JSON: {"size": [w, h], "languages": [...], "localization": "ar", "locale": "ar_EG",
// "layoutDirection": "rightToLeft", "link": ..., "root": node}; each node has its `kind`, absolute
// `frame` [x, y, w, h] in points, effective `opacity`, what identifies it (text with the faces asked for and
// drawn, image source, shape with fill, stroke, trim and corner radius) and its `children`.
Json layoutDump(const LayoutResult& result);

}  // namespace platform::ui
