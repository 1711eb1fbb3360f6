#pragma once

namespace widget_host {

// The name of the host with every command, beside `widget-host` in the same folder.
inline constexpr const char* kDrawingHostProgram = "widget-host-draw";

// Runs the host's command line over this extension's bundle, with the commands registered so far, and returns
// the process's exit status (a lost standard output makes a success a failure).
int runHost(int argc, char** argv);

}  // namespace widget_host
