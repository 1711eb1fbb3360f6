// widget-host-serve: the widget host with every command of widget-host-draw, `serve` (the render service over
// HTTP) and `sign`.
#include "host_programs/drawing_commands.h"
#include "render_service/serve_command.h"
#include "render_service/sign_command.h"
#include "widget_bundle/host_entry.h"

int main(int argc, char** argv) {
  host_programs::addDrawingCommands();
  render_service::addServeCommand();
  render_service::addSignCommand();
  return widget_bundle::runHost(argc, argv);
}
