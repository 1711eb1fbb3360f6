#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/exit_status.h"
#include "platform/foundation/result.h"
#include "platform/host/refusal.h"
#include "platform/widgets/widget.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace platform::host {

// What a command ends with: the exit status of the work it did (kExitFailure for a verdict it printed, a
// mismatch say), or the refusal that stopped it. Commands print no failure: the host says the refusal's line
// on stderr, once, and ends with its status.
using CommandOutcome = Result<int, Refusal>;

// A command the extension adds to the host's command line for developers (`week`, say). It runs after the
// bundle has been read, with the device settings of the command line in force.
struct HostCommand {
  std::string name;
  std::string summary;
  std::function<CommandOutcome(const std::vector<widgets::WidgetConfiguration>& widgets)> run;
  // Adds the command's own options and arguments; none when it has only the device flags.
  std::function<void(CLI::App& command)> options = nullptr;
};
void addHostCommand(HostCommand command);
// The check of an option whose value may not be the empty text ("must not be empty").
CLI::Validator notEmpty();
// Says one line on stderr as the host says all it reports, failures and notes: "widget-host: " and the line.
void sayLine(std::string_view line);

// The bundle's widgets in order: what a program's exported main routine hands the host.
using BundleEntry = std::vector<widgets::WidgetConfiguration> (*)();

// The extension runtime's entry: reads the command line, fixes the device settings it names, reads the
// bundle's widgets through `exportedMain` and serves the request. Returns the exit status; a refusal, and a
// `BuildFault` thrown on the way (kExitSoftware), end it with one line.
int NSExtensionMain(int argc, char** argv, BundleEntry exportedMain);

// A bundle's widgets in order.
std::vector<widgets::WidgetConfiguration> widgetsOf(const widgets::WidgetBundle& bundle);

// The widget platform's bundle entry for `Bundle`, made with no arguments.
template <class Bundle>
std::vector<widgets::WidgetConfiguration> WidgetBundleMain() {
  Bundle bundle;
  return widgetsOf(bundle);
}

}  // namespace platform::host
