// widget-host-draw: the widget host with the drawing commands (render, layout, preview, activity-push,
// goldens) beside the timeline ones. A cold render loads no HTTP server or TLS library; started by hand with
// `serve`, `apns` or help, it hands the line to the program that answers it.
#include "host_programs/command_routes.h"
#include "host_programs/drawing_commands.h"
#include "widget_bundle/host_entry.h"

int main(int argc, char** argv) {
  using widget_host::HostProgram;
  if (!widget_host::answeredBy(HostProgram::drawing, argc, argv))
    return widget_host::execSibling(widget_host::programName(widget_host::programFor(argc, argv)), argv);
  widget_host::addDrawingCommands();
  return widget_host::runHost(argc, argv);
}
