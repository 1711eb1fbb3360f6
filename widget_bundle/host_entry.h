#pragma once

namespace widget_bundle {

// Runs the host's command line over this extension's bundle, with the commands registered so far, and returns
// the process's exit status (a lost standard output makes a success a failure).
int runHost(int argc, char** argv);

}  // namespace widget_bundle
