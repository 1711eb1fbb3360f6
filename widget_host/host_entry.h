#pragma once

namespace widget_host {

// The host's programs beside `widget-host` in the same folder: the one that adds the drawing commands, and
// the one that adds `serve` too.
inline constexpr const char* kDrawingHostProgram = "widget-host-draw";
inline constexpr const char* kServingHostProgram = "widget-host-serve";

// Runs the host's command line over this extension's bundle, with the commands registered so far, and returns
// the process's exit status (a lost standard output makes a success a failure).
int runHost(int argc, char** argv);

}  // namespace widget_host
