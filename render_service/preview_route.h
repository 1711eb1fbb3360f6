#pragma once

// `POST /v1/preview` of the render service: the preview matrix of `widget-host preview` (preview_matrix.h),
// answered as one zip archive of the files the command line writes (the PNGs, index.html, manifest.json), or
// with `format=manifest` the manifest alone. The query takes `devices` (all or a list), `languages` (a row
// each), `appearances`, `scale`, `os-version`, `now`, `time-zone`, `locale`; the body is a JSON object with
// the store's values and the activity's `attributes` and `state` (the bundle's demo data when absent).
//
// The format is a query parameter, not the Accept header: the server hands the routes no Accept header, and
// a link that names its answer can be shared.

#include <cstddef>
#include <vector>

#include "platform/http_server/http_server.h"
#include "platform/widgets/widget.h"

namespace render_service {

// Bounds of one preview request: every cell is up to thirteen pictures drawn while a worker is held, and the
// archive is built in memory. 12 cells (3 devices × 4 appearances) took 3.4 s on a busy 2-core machine and
// made an archive of 5.0 MB (bench/preview_matrix.sh), well inside the server's 10 s deadline; the pixel
// bound keeps a large scale from multiplying that: cells × scale² at most 12 × 3².
inline constexpr std::size_t kMaxPreviewCells = 12;
inline constexpr double kMaxPreviewCellArea = 108;

platform::http_server::Response answerPreview(
    const std::vector<platform::widgets::WidgetConfiguration>& widgets,
    const platform::http_server::Request& request);

}  // namespace render_service
