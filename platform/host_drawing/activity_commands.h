#pragma once

#include <any>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/render_commands.h"
#include "platform/ui/environment.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget.h"

namespace platform::host {

// The device profile and the environment the options name; none (after one line on stderr) when unknown.
struct DrawingSetup {
  widgets::DeviceProfile profile;
  ui::EnvironmentValues environment;
};
std::optional<DrawingSetup> drawingSetup(const RenderOptions& options);

// The activity's context from an attributes file and a state file; none after one line on stderr naming the
// file and the failing key.
std::optional<std::any> readActivityContext(const widgets::ActivityDescription& activity,
                                            const std::string& attributesFile, const std::string& stateFile);

// `render KIND --presentation P --attributes F --state F --out FILE` (PNG, SVG or PDF by the extension), or
// with `--previous-state F --frames N --out DIR` the N frames of the transition; with `layoutOnly` the layout
// dump as JSON to `--out` or stdout. Returns the exit status.
int runActivityRender(const std::vector<widgets::WidgetConfiguration>& widgets, const RenderOptions& options,
                      bool layoutOnly);

// `preview --out DIR`: every presentation of every widget as PNGs and an index.html that shows them side by
// side at their point sizes, for the bundle's demo data or the given attributes, state and store.
int runPreview(const std::vector<widgets::WidgetConfiguration>& widgets, const RenderOptions& options);

// Adds `preview` to the host's command line (`render` and `layout` hand Live Activities to
// runActivityRender).
void addPreviewCommand();

}  // namespace platform::host
