#pragma once

// The host's `render` and `layout` commands and the pieces the other drawing commands share with them: the
// checked draw target, a drawing written to a file, the options every drawing command binds alike.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"
#include "platform/host/refusal.h"
#include "platform/host/render_options.h"
#include "platform/host/widget_host.h"
#include "platform/ui/layout.h"
#include "platform/widgets/widget.h"

namespace CLI {
class App;
}

namespace platform::host_drawing {

// Checks the options' device, scale, system version, bundle folder, fonts and extra roots, makes that folder
// the bundle and trusts those roots for covers; else the refusal naming what is wrong.
Result<host::DrawTarget, host::Refusal> checkedDrawTarget(const host::RenderOptions& options);

// Writes a laid-out presentation as PNG (at `scale` pixels per point), SVG or PDF, chosen by the path's
// extension; refused for another extension or a failed write.
Result<void, host::Refusal> writeDrawing(const ui::LayoutResult& layout, const std::filesystem::path& path,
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
host::CommandOutcome runRenderCommand(std::string_view command,
                                      const std::vector<widgets::WidgetConfiguration>& widgets,
                                      const host::RenderOptions& options);

}  // namespace platform::host_drawing
