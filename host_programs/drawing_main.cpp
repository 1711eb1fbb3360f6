// widget-host-draw: the widget host with the drawing commands (render, layout, preview, activity-push,
// goldens) beside the timeline ones. A cold render loads no HTTP server or TLS library; started by hand with
// `serve` or help, it hands the line to widget-host-serve.
#include "host_programs/command_routes.h"
#include "platform/drawing/default_text_measurer.h"
#include "platform/host/render_commands.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/activity_push_commands.h"
#include "platform/host_drawing/goldens_command.h"
#include "widget_bundle/host_entry.h"
#include "widget_bundle/week_command.h"

int main(int argc, char** argv) {
  using widget_host::HostProgram;
  if (!widget_host::answeredBy(HostProgram::drawing, argc, argv))
    return widget_host::execSibling(widget_host::programName(widget_host::programFor(argc, argv)), argv);
  platform::ui::installPangoTextMeasurer();
  // Developer commands join the host's command line before it is read, in the order `--help` lists them.
  platform::host::addRenderCommands();
  widget_host::addWeekCommand();
  platform::host::addPreviewCommand();
  platform::host::addActivityPushCommand();
  platform::host::addGoldensCommand();
  return widget_host::runHost(argc, argv);
}
