#pragma once

#include <string>
#include <vector>

#include "platform/host/render_options.h"
#include "platform/host/widget_host.h"
#include "platform/widgets/widget.h"

namespace platform::host_drawing {

// The axes of `preview`'s matrix beyond the languages: `--devices all|LIST`, `--appearances LIST`.
struct PreviewAxes {
  std::string devices;
  std::string appearances;
};

// `preview --out DIR`: every presentation of every widget, bare and in its place on the phone, as PNGs, for
// each device, preferred language (--languages, a row each) and appearance, with an index.html that shows
// them at their point sizes and a manifest.json that lists them, for the bundle's demo data or the given
// attributes, state and store.
host::CommandOutcome runPreview(const std::vector<widgets::WidgetConfiguration>& widgets,
                                const host::RenderOptions& options, const PreviewAxes& axes);

// Adds `preview` to the host's command line.
void addPreviewCommand();

}  // namespace platform::host_drawing
