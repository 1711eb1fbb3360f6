#include "platform/host/widget_host.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "platform/foundation/build_version.h"
#include "platform/foundation/debug_log.h"
#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host/drawing.h"
#include "platform/ui/bundle.h"
#include "platform/ui/font_presence.h"
#include "platform/ui/text_measurer.h"

namespace platform::host {
namespace {

using namespace widgets;

// What the command line asked for.
struct Request {
  std::string command;
  std::string kind = "DayStreakWidget";
};

// A static inside a function is created on first use, so a command can be added from another
// file's static initializer, whatever order files are initialized in.
std::vector<HostCommand>& hostCommands() {
  static std::vector<HostCommand> commands;
  return commands;
}

// The provider's requests every widget host answers (with `list`), beside the commands a program adds.
constexpr std::array<std::string_view, 3> kProviderRequests = {"timeline", "snapshot", "placeholder"};

bool isProviderRequest(std::string_view name) {
  return std::find(kProviderRequests.begin(), kProviderRequests.end(), name) != kProviderRequests.end();
}

CommandOutcome serveTimelineRequest(const std::vector<WidgetConfiguration>& widgets, const Request& request) {
  auto answer = providerAnswer(widgets, request.kind, request.command);
  if (!answer) return Failure{answer.error()};
  std::cout << answer->dump(2) << "\n";
  return kExitOk;
}

int listWidgets(const std::vector<WidgetConfiguration>& widgets) {
  Json out = Json::array();
  for (const auto& widget : widgets) {
    Json families = Json::array();
    for (WidgetFamily family : widget.families()) families.push_back(familyName(family));
    // A Live Activity is listed by its kind alone; names and families go only with the other
    // widgets.
    if (widget.activity()) {
      out.push_back({{"kind", widget.kind()}, {"liveActivity", true}});
      continue;
    }
    // Both are localizable keys, shown in the running localization.
    const auto shown = [&](const std::string& key) {
      return ui::Bundle::main()->localizedString(key, currentLocalization(), std::nullopt, currentLocaleId());
    };
    out.push_back({{"kind", widget.kind()},
                   {"displayName", shown(widget.displayName())},
                   {"description", shown(widget.descriptionText())},
                   {"families", families}});
  }
  std::cout << out.dump(2) << "\n";
  return kExitOk;
}

// Flags every subcommand accepts; they fix the device for the whole process.
struct DeviceFlags {
  DeviceInputs inputs;
  std::string store;
  std::string resources;  // the command's own --resources, when it has one
  bool verbose = false;
  bool allowMissingFonts = false;
  void addTo(CLI::App* command) {
    for (const DeviceInputName& input : kDeviceInputNames) {
      command->add_option("--" + std::string(input.name), inputs.*input.field, std::string(input.help))
          ->check(notEmpty());
    }
    command->add_option("--store", store, "The shared defaults file (default: the app group's container)")
        ->check(notEmpty());
    command->add_flag(
        "--allow-missing-fonts", allowMissingFonts,
        "Draws even without the bundle, a face it names or a fallback font (says so on stderr)");
    command->add_flag("--verbose", verbose,
                      "Says on stderr why the shared store could not be read or a cover was not drawn");
  }
};

Result<void, Refusal> applyDeviceFlags(const DeviceFlags& flags) {
  auto settings = deviceSettingsFor(flags.inputs, deviceSettings());
  if (!settings) return Failure{settings.error()};
  setDeviceSettings(std::move(settings).value());
  // The bundle declares its localizations, which decide the current locale of every command (`week` too).
  // A command given --resources reads that bundle only, never the default one as well.
  std::error_code error;
  if (!flags.resources.empty() && std::filesystem::is_directory(flags.resources, error)) {
    ui::Bundle::setMainBundlePath(flags.resources);
  } else {
    ui::Bundle::main();
  }
  if (!flags.store.empty()) UserDefaults::setFileOverride(flags.store);
  // The host only reads the app group's store.
  UserDefaults::setReadOnlyProcess();
  setDebugLogEnabled(flags.verbose);
  ui::allowMissingFonts(flags.allowMissingFonts);
  return {};
}

CommandOutcome serveRequest(const std::vector<WidgetConfiguration>& widgets, const Request& request) {
  try {
    if (request.command == "list") return listWidgets(widgets);
    if (isProviderRequest(request.command)) return serveTimelineRequest(widgets, request);
    for (const HostCommand& extra : hostCommands()) {
      if (extra.name == request.command) return extra.run(widgets);
    }
    return kExitOk;
  } catch (const ui::TextMeasureError& error) {
    // Thrown while laying out, before anything is written: no picture from a measure that cannot be right.
    return refused(error.what(), "", kExitFailure);
  }
}

// The one place a command's outcome meets the process: a refusal is said in one line and ends with its
// status.
int exitStatusOf(const CommandOutcome& outcome) {
  if (outcome) return *outcome;
  sayLine(outcome.error().message);
  return outcome.error().status;
}

// The word naming the command: the line's first that is not an option (the host itself takes no option with
// a value), empty when there is none.
std::string_view commandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') return argv[i];
  }
  return {};
}

// CLI11 says only "A subcommand is required" for a word that names no command: name the word and the
// commands.
std::string parseErrorLine(CLI::App& app, int argc, char** argv, const CLI::ParseError& error) {
  const std::string_view word = commandWord(argc, argv);
  if (!app.get_subcommands().empty() || word.empty()) return error.what();
  std::string names;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    names += (names.empty() ? "" : ", ") + command->get_name();
  return "unknown command \"" + std::string(word) + "\" (commands: " + names + ")";
}

}  // namespace

CLI::Validator notEmpty() {
  // An option's value may not be the empty text: `--store ""` is a slip, not a request for the default.
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("must not be empty") : std::string();
      },
      "", "not empty");
}

void addHostCommand(HostCommand command) { hostCommands().push_back(std::move(command)); }

void sayLine(std::string_view line) { std::cerr << "widget-host: " << line << "\n"; }

int NSExtensionMain(int argc, char** argv, BundleEntry exportedMain) {
  CLI::App app{"The widget extension host: serves the bundle's widgets from the command line.",
               "widget-host"};
  app.require_subcommand(1);
  app.failure_message(CLI::FailureMessage::simple);
  app.set_version_flag(
      "--version",
      [] { return versionLine("widget-host") + "\ntime-zone rules: " + timeZoneRulesDescription(); },
      "Print the version, the commit built and where the time-zone rules come from, and exit");
  DeviceFlags flags;
  Request request;

  // Every command is listed (help, a word that names none), but only the one the line names gets its options:
  // the others are never parsed, and setting up all of theirs was a tenth of a cold render's instructions.
  const std::string_view named = commandWord(argc, argv);
  CLI::App* list =
      app.add_subcommand("list", "The bundle's widgets in order, with kinds, names and families");
  if (named == "list") flags.addTo(list);
  for (std::string_view name : kProviderRequests) {
    CLI::App* command =
        app.add_subcommand(std::string(name), "Answers a " + std::string(name) + " request as JSON");
    if (named != name) continue;
    command->add_option("kind", request.kind, "Widget kind (default DayStreakWidget)");
    flags.addTo(command);
  }
  for (const HostCommand& extra : hostCommands()) {
    CLI::App* command = app.add_subcommand(extra.name, extra.summary);
    if (named != extra.name) continue;
    flags.addTo(command);
    if (extra.options) extra.options(*command);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << "\n";
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    return exitStatusOf(refused(parseErrorLine(app, argc, argv, error), ""));
  }
  // CLI11 reports help on a subcommand as CallForHelp too; reaching here means a real request.
  request.command = app.get_subcommands().front()->get_name();
  if (const CLI::Option* resources = app.get_subcommands().front()->get_option_no_throw("--resources");
      resources && resources->count() > 0)
    flags.resources = resources->as<std::string>();
  if (auto applied = applyDeviceFlags(flags); !applied) return exitStatusOf(Failure{applied.error()});
  try {
    return exitStatusOf(serveRequest(exportedMain(), request));
  } catch (const BuildFault& fault) {
    return exitStatusOf(refused(fault.what(), "", kExitSoftware));
  }
}

std::vector<WidgetConfiguration> widgetsOf(const WidgetBundle& bundle) {
  std::vector<WidgetConfiguration> widgets;
  // The order of body() is kept, and listWidgets prints in the order it is given.
  for (const auto& widget : bundle.body()) widgets.push_back(widget->body());
  return widgets;
}

}  // namespace platform::host
