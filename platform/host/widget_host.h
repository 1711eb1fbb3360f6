#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/exit_status.h"
#include "platform/widgets/widget.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace platform::host {

// A command the extension adds to the host's command line for developers (`week`, say). It runs after the
// bundle has been read, with the device settings of the command line in force.
struct HostCommand {
  std::string name;
  std::string summary;
  std::function<int(const std::vector<widgets::WidgetConfiguration>& widgets)> run;
  // Adds the command's own options and arguments; none when it has only the device flags.
  std::function<void(CLI::App& command)> options = nullptr;
};
void addHostCommand(HostCommand command);
// The check of an option whose value may not be the empty text ("must not be empty").
CLI::Validator notEmpty();

// Makes this program the host's light half: a command line whose command it lacks (help and version too) is
// handed to `program`, the host with every command, in this program's own folder, which replaces this
// process with the same arguments. A timeline request then loads no drawing library.
void handOtherCommandsTo(std::string program);

// The extension runtime's entry: reads the command line, fixes the device settings it names, then calls the
// program's exported main routine, which hands its bundle to `WidgetBundleMain`. Returns the exit status; a
// `BuildFault` thrown on the way ends it with one line and kExitSoftware.
int NSExtensionMain(int argc, char** argv, int (*exportedMain)());

// Reads the bundle's widgets in order and serves the request that started the process.
int runWidgetHost(const widgets::WidgetBundle& bundle);

// The widget platform's bundle entry for `Bundle`, made with no arguments.
template <class Bundle>
int WidgetBundleMain() {
  Bundle bundle;
  return runWidgetHost(bundle);
}

}  // namespace platform::host
