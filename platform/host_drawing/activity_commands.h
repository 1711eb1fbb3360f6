#pragma once

#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "platform/foundation/result.h"
#include "platform/host/refusal.h"
#include "platform/host/render_options.h"
#include "platform/host/widget_host.h"
#include "platform/ui/environment.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget.h"

namespace platform::host_drawing {

// `render KIND --presentation P --attributes F --state F --out FILE` (PNG, SVG or PDF by the extension), or
// with `--previous-state F --frames N --out DIR` the N frames of the transition; with `layoutOnly` the layout
// dump as JSON to `--out` or stdout.
host::CommandOutcome runActivityRender(const std::vector<widgets::WidgetConfiguration>& widgets,
                                       const host::RenderOptions& options, bool layoutOnly);

// A Live Activity's data file (attributes or state, `what`) as JSON, within the platform's cap on activity
// data; else the refusal naming the file and what is wrong with it.
Result<Json, host::Refusal> readActivityJsonFile(const std::string& path, const std::string& what);

}  // namespace platform::host_drawing
