// widget-host-timeline: the widget host's commands that draw nothing. The launcher (widget-host) hands it
// list, timeline, snapshot, placeholder and week, which it answers loading no drawing library; any other
// command line it hands to widget-host-draw beside it (the same process, replaced).
#include "host_programs/host_programs.h"
#include "platform/host/widget_host.h"
#include "widget_bundle/host_entry.h"
#include "widget_bundle/week_command.h"

int main(int argc, char** argv) {
  // Developer commands join the host's command line before it is read.
  widget_host::addWeekCommand();
  platform::host::handOtherCommandsTo(widget_host::kDrawingHostProgram);
  return widget_host::runHost(argc, argv);
}
