// widget-host-timeline: the widget host's commands that draw nothing (list, timeline, snapshot, placeholder,
// week), answered without loading a drawing library. Started by hand with another command line, it hands the
// line to the program that answers it (the same process, replaced).
#include "host_programs/command_routes.h"
#include "host_programs/process_end.h"
#include "widget_bundle/host_entry.h"
#include "widget_bundle/week_command.h"

int main(int argc, char** argv) {
  using host_programs::HostProgram;
  if (!host_programs::answeredBy(HostProgram::timeline, argc, argv))
    return host_programs::execSibling(host_programs::programName(host_programs::programFor(argc, argv)),
                                      argv);
  // Developer commands join the host's command line before it is read.
  widget_bundle::addWeekCommand();
  host_programs::endProcess(widget_bundle::runHost(argc, argv));
}
