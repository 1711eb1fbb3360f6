// widget-host-draw: the widget host with the drawing commands (render, layout, preview, goldens) beside the
// timeline ones. The launcher (widget-host) hands it every command line but the timeline ones, and it hands
// `serve` (and help) on to widget-host-serve, so that a cold render loads no HTTP server or TLS library.
#include "host_programs/host_programs.h"
#include "platform/host/render_commands.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/activity_push_commands.h"
#include "platform/host_drawing/goldens_command.h"
#include "widget_bundle/host_entry.h"
#include "widget_bundle/week_command.h"

int main(int argc, char** argv) {
  platform::host::addRenderCommands();
  widget_host::addWeekCommand();
  platform::host::addPreviewCommand();
  platform::host::addActivityPushCommand();
  platform::host::addGoldensCommand();
  platform::host::handOtherCommandsTo(widget_host::kServingHostProgram);
  return widget_host::runHost(argc, argv);
}
