// widget-host-apns: the widget host with every command of widget-host-serve and `apns`, the local APNs
// endpoint, whose HTTP/2 and TLS server libraries no other program loads; and help, which lists them all.
#include "host_programs/drawing_commands.h"
#include "platform/apns_gateway/apns_command.h"
#include "render_service/serve_command.h"
#include "render_service/sign_command.h"
#include "widget_bundle/host_entry.h"

int main(int argc, char** argv) {
  host_programs::addDrawingCommands();
  render_service::addServeCommand();
  render_service::addSignCommand();
  platform::apns_gateway::addApnsCommand();
  return widget_bundle::runHost(argc, argv);
}
