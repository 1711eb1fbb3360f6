#pragma once

// What a drawing is asked for, as the command line's options, and what it is drawn for once they are checked
// (`drawTargetFor`, drawing.h). The commands that bind these options are platform/host_drawing's.

#include <optional>
#include <string>

#include "platform/ui/appearance.h"
#include "platform/ui/environment.h"
#include "platform/widgets/device_profile.h"

namespace platform::host {

// What `render` and `layout` were asked for. Each kind of presentation keeps its own fields here and binds
// its own flags in `addRenderOptions` (platform/host_drawing); the device, scale, system version and output
// apply to all of them.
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

}  // namespace platform::host
