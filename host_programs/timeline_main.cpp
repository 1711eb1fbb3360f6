// widget-host-timeline: the widget host's commands that draw nothing (list, timeline, snapshot, placeholder,
// week), answered without loading a drawing library. Started by hand with another command line, it hands the
// line to the program that answers it (the same process, replaced).
#include "host_programs/command_routes.h"
#include "widget_bundle/host_entry.h"
#include "widget_bundle/week_command.h"

int main(int argc, char** argv) {
  using widget_host::HostProgram;
  if (!widget_host::answeredBy(HostProgram::timeline, argc, argv))
    return widget_host::execSibling(widget_host::programName(widget_host::programFor(argc, argv)), argv);
  // Developer commands join the host's command line before it is read.
  widget_host::addWeekCommand();
  return widget_host::runHost(argc, argv);
}
