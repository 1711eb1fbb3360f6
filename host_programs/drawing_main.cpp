// widget-host-draw: the widget host with the drawing commands (render, layout, preview, activity-push,
// goldens) beside the timeline ones. A cold render loads no HTTP server or TLS library; started by hand with
// `serve`, `apns` or help, it hands the line to the program that answers it.
#include "host_programs/command_routes.h"
#include "host_programs/drawing_commands.h"
#include "host_programs/process_end.h"
#include "widget_bundle/host_entry.h"

int main(int argc, char** argv) {
  using host_programs::HostProgram;
  if (!host_programs::answeredBy(HostProgram::drawing, argc, argv))
    return host_programs::execSibling(host_programs::programName(host_programs::programFor(argc, argv)),
                                      argv);
  host_programs::addDrawingCommands();
  host_programs::endProcess(widget_bundle::runHost(argc, argv));
}
