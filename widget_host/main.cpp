// widget-host: the widget host as the system starts it for almost every request. It answers list, timeline,
// snapshot, placeholder and week itself, loading no drawing library, and hands every other command line to
// widget-host-draw beside it (the same process, replaced), which hands `serve` on to widget-host-serve.
#include "platform/host/widget_host.h"
#include "widget_host/host_entry.h"
#include "widget_host/week_command.h"

int main(int argc, char** argv) {
  // Developer commands join the host's command line before it is read.
  widget_host::addWeekCommand();
  platform::host::handOtherCommandsTo(widget_host::kDrawingHostProgram);
  return widget_host::runHost(argc, argv);
}
