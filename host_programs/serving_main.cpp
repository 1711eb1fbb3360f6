// widget-host-serve: the widget host with every command, `serve` (the render service over HTTP) and help
// included.
#include "platform/drawing/default_text_measurer.h"
#include "platform/host/render_commands.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/activity_push_commands.h"
#include "platform/host_drawing/goldens_command.h"
#include "render_service/serve_command.h"
#include "render_service/sign_command.h"
#include "widget_bundle/host_entry.h"
#include "widget_bundle/week_command.h"

int main(int argc, char** argv) {
  platform::ui::installPangoTextMeasurer();
  // Developer commands join the host's command line before it is read, in the order `--help` lists them.
  platform::host::addRenderCommands();
  widget_host::addWeekCommand();
  platform::host::addPreviewCommand();
  platform::host::addActivityPushCommand();
  platform::host::addGoldensCommand();
  platform::host::addServeCommand();
  platform::host::addSignCommand();
  return widget_host::runHost(argc, argv);
}
