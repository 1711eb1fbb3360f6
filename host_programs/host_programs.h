#pragma once

#include <array>
#include <string_view>

namespace widget_host {

// The host's programs, side by side in one folder. `widget-host` is only a launcher: it hands each command
// line to the lightest program that answers it, replacing itself (exec: same pid, same arguments).
inline constexpr const char* kTimelineHostProgram = "widget-host-timeline";  // loads no drawing library
inline constexpr const char* kDrawingHostProgram =
    "widget-host-draw";  // adds render, layout, preview, goldens
inline constexpr const char* kServingHostProgram = "widget-host-serve";  // adds serve

// The commands the timeline program answers itself; the launcher hands every other line to the drawing
// program. A command missing here still works (the drawing program answers every timeline command too), it
// only starts the heavier program.
inline constexpr std::array<std::string_view, 5> kTimelineCommands = {"list", "timeline", "snapshot",
                                                                      "placeholder", "week"};

}  // namespace widget_host
