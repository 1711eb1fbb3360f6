#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"
#include "platform/host/refusal.h"
#include "platform/host/widget_host.h"
#include "platform/ui/layout.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget.h"

namespace CLI {
class App;
}

namespace platform::host {

// What `render` and `layout` were asked for. Each kind of presentation keeps its own fields here and binds
// its own flags in `addRenderOptions`; the device, scale, system version and output apply to all of them.
struct RenderOptions {
  std::string kind = "DayStreakWidget";
  // Widgets: the family, "small" or "medium" (also "systemSmall", ...); default the widget's first family.
  std::string family;
  // `render` only: the file to write, its format named by its extension (.png, .svg, .pdf).
  std::string out;
  std::string device;           // a profile of deviceProfiles(); default the first
  std::optional<double> scale;  // pixels per point; default the device's
  std::string systemVersion;    // "16.4", "17.0"; default 17.0
  std::string resources;        // the bundle folder; default `resources` beside the program
  std::string appearance;       // a name of ui::appearanceNamed; default light
  // Live Activities: the presentation, the attributes and state files, and for `render` the transition frames
  // (`--previous-state` with `--frames`, written into the folder `out`).
  std::string presentation = "lock-screen";
  std::string attributesFile;
  std::string stateFile;
  std::string previousStateFile;
  int frames = 8;
  // A PEM file of roots trusted for https covers beside the system's (--ca-file).
  std::string caFile;
};

// The device, scale, system version and appearance a presentation is drawn for.
struct DrawTarget {
  widgets::DeviceProfile device;
  double scale = 3;
  ui::OperatingSystemVersion systemVersion;
  ui::Appearance appearance;
};

// Checks the options' device, scale, system version, bundle folder, fonts and extra roots, makes that folder
// the bundle and trusts those roots for covers; else the refusal naming what is wrong.
Result<DrawTarget, Refusal> checkedDrawTarget(const RenderOptions& options);

// Writes a laid-out presentation as PNG (at `scale` pixels per point), SVG or PDF, chosen by the path's
// extension; refused for another extension or a failed write.
Result<void, Refusal> writeDrawing(const ui::LayoutResult& layout, const std::filesystem::path& path,
                                   double scale);

// Binds `--ca-file FILE` (an extra trusted root for https covers) to `file`: render, layout, preview, serve.
void addCaFileOption(CLI::App& command, std::string& file);
// Binds `--appearance NAME` (one appearance a run) to `name`: render, layout, preview, activity-push.
void addAppearanceOption(CLI::App& command, std::string& name);

// Adds `render` and `layout` to the host's command line (see widget_host.h); both bind one RenderOptions.
void addRenderCommands();

// Serves `render` (writes the file) or `layout` (prints the layout dump as JSON) for the kind the options
// name, drawing the timeline entry in effect at the device's now. Refused with status 2 for bad input
// (unknown kind, family, device, extension, version, scale or folder).
CommandOutcome runRenderCommand(std::string_view command,
                                const std::vector<widgets::WidgetConfiguration>& widgets,
                                const RenderOptions& options);

}  // namespace platform::host
