// widget-host: the widget host as the system starts it for almost every request. It only looks up the program
// beside it that answers the command line (command_routes.h), the lightest that can, and replaces itself with
// it. It links nothing but the C library (statically in the release build), so the choice costs a small
// fraction of what starting one of those programs costs.
#include "host_programs/command_routes.h"

int main(int argc, char** argv) {
  return host_programs::execSibling(host_programs::programName(host_programs::programFor(argc, argv)), argv);
}
