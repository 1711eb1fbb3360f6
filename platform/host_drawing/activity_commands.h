#pragma once

#include <any>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "platform/host/render_options.h"
#include "platform/ui/environment.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget.h"

namespace platform::host {

// `render KIND --presentation P --attributes F --state F --out FILE` (PNG, SVG or PDF by the extension), or
// with `--previous-state F --frames N --out DIR` the N frames of the transition; with `layoutOnly` the layout
// dump as JSON to `--out` or stdout. Returns the exit status.
int runActivityRender(const std::vector<widgets::WidgetConfiguration>& widgets, const RenderOptions& options,
                      bool layoutOnly);

// A Live Activity's data file (attributes or state, `what`) as JSON, within the platform's cap on activity
// data; none after one line on stderr naming the file and what is wrong with it.
std::optional<Json> readActivityJsonFile(const std::string& path, const std::string& what);

// The axes of `preview`'s matrix beyond the languages: `--devices all|LIST`, `--appearances LIST`.
struct PreviewAxes {
  std::string devices;
  std::string appearances;
};

// `preview --out DIR`: every presentation of every widget, bare and in its place on the phone, as PNGs, for
// each device, preferred language (--languages, a row each) and appearance, with an index.html that shows
// them at their point sizes and a manifest.json that lists them, for the bundle's demo data or the given
// attributes, state and store.
int runPreview(const std::vector<widgets::WidgetConfiguration>& widgets, const RenderOptions& options,
               const PreviewAxes& axes);

// Adds `preview` to the host's command line (`render` and `layout` hand Live Activities to
// runActivityRender).
void addPreviewCommand();

}  // namespace platform::host
