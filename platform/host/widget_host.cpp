#include "platform/host/widget_host.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "platform/foundation/debug_log.h"
#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host/render_commands.h"
#include "platform/ui/text_measurer.h"

namespace platform::host {
namespace {

using namespace widgets;

// What the command line asked for; filled by NSExtensionMain, served by runWidgetHost.
struct Request {
  std::string command;
  std::string kind = "DayStreakWidget";
  RenderOptions render;
  int status = kExitOk;
};

Request& pendingRequest() {
  static Request request;
  return request;
}

std::vector<HostCommand>& hostCommands() {
  static std::vector<HostCommand> commands;
  return commands;
}

std::string isoNow(Date date) { return formatISO8601(date, currentTimeZoneId()); }

Json entryJson(const WidgetConfiguration& widget, const AnyEntry& entry) {
  Json out = Json::object();
  out["date"] = isoNow(entry.date);
  // Held here: a temporary in the range would end before the loop's body reads it.
  const Json description = widget.describe(entry);
  for (const auto& [key, value] : description.items()) {
    if (key != "date") out[key] = value;
  }
  return out;
}

Json policyJson(const TimelineReloadPolicy& policy) {
  switch (policy.kind) {
    case TimelineReloadPolicy::Kind::after:
      return Json{{"after", isoNow(*policy.date)}};
    case TimelineReloadPolicy::Kind::never:
      return "never";
    case TimelineReloadPolicy::Kind::atEnd:
      break;
  }
  return "atEnd";
}

int serveTimelineRequest(const std::vector<WidgetConfiguration>& widgets, const Request& request) {
  const WidgetConfiguration* widget = widgetOfKind(widgets, request.kind);
  if (!widget) {
    std::cerr << "widget-host: unknown widget kind \"" << request.kind << "\" (see widget-host list)\n";
    return kExitUsage;
  }
  if (widget->activity()) {
    std::cerr << "widget-host: " << widget->kind() << " is a Live Activity and has no " << request.command
              << " (use render or layout)\n";
    return kExitUsage;
  }
  TimelineProviderContext context;
  Json out{{"kind", widget->kind()}};
  if (request.command == "placeholder") {
    out["entries"] = Json::array({entryJson(*widget, widget->placeholder(context))});
  } else if (request.command == "snapshot") {
    auto entry = widget->snapshot(context);
    if (!entry) {
      std::cerr << "widget-host: the provider of " << widget->kind() << " did not complete the snapshot\n";
      return kExitFailure;
    }
    out["entries"] = Json::array({entryJson(*widget, *entry)});
  } else {
    auto timeline = widget->timeline(context);
    if (!timeline) {
      std::cerr << "widget-host: the provider of " << widget->kind() << " did not complete the timeline\n";
      return kExitFailure;
    }
    out["entries"] = Json::array();
    for (const auto& entry : timeline->entries) out["entries"].push_back(entryJson(*widget, entry));
    out["reloadPolicy"] = policyJson(timeline->policy);
  }
  std::cout << out.dump(2) << "\n";
  return kExitOk;
}

int listWidgets(const std::vector<WidgetConfiguration>& widgets) {
  Json out = Json::array();
  for (const auto& widget : widgets) {
    Json families = Json::array();
    for (WidgetFamily family : widget.families()) families.push_back(familyName(family));
    if (widget.activity()) {
      out.push_back({{"kind", widget.kind()}, {"liveActivity", true}});
      continue;
    }
    out.push_back({{"kind", widget.kind()},
                   {"displayName", widget.displayName()},
                   {"description", widget.descriptionText()},
                   {"families", families}});
  }
  std::cout << out.dump(2) << "\n";
  return kExitOk;
}

// An option's value may not be the empty text: `--store ""` is a slip, not a request for the default.
const CLI::Validator kNotEmpty(
    [](const std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); },
    "", "not empty");

// Flags every subcommand accepts; they fix the device for the whole process.
struct DeviceFlags {
  std::string now, timeZone, locale, store;
  bool verbose = false;
  void addTo(CLI::App* command) {
    command->add_option("--now", now, "The current instant, ISO 8601 (default: the system clock)")
        ->check(kNotEmpty);
    command->add_option("--time-zone", timeZone, "IANA time-zone id (default: TZ or the system's)");
    command->add_option("--locale", locale, "Locale id such as en_US or de_DE (default: LANG)");
    command->add_option("--store", store, "The shared defaults file (default: the app group's container)")
        ->check(kNotEmpty);
    command->add_flag("--verbose", verbose, "Says on stderr why the shared store could not be read");
  }
};

std::optional<int> applyDeviceFlags(const DeviceFlags& flags) {
  DeviceSettings settings;
  if (!flags.timeZone.empty()) {
    if (!isKnownTimeZone(flags.timeZone)) {
      std::cerr << "widget-host: unknown time zone \"" << flags.timeZone << "\"\n";
      return kExitUsage;
    }
    settings.timeZoneId = flags.timeZone;
  } else if (auto problem = timeZoneSettingProblem()) {
    std::cerr << "widget-host: " << *problem << "\n";
    return kExitUsage;
  }
  if (!flags.locale.empty()) {
    if (!isKnownLocale(flags.locale)) {
      std::cerr << "widget-host: unknown locale \"" << flags.locale << "\"\n";
      return kExitUsage;
    }
    settings.localeId = flags.locale;
  }
  setDeviceSettings(settings);
  if (!flags.now.empty()) {
    auto now = parseISO8601(flags.now, currentTimeZoneId());
    if (!now) {
      std::cerr << "widget-host: --now \"" << flags.now << "\" is not an ISO 8601 date and time\n";
      return kExitUsage;
    }
    settings.fixedNow = *now;
    setDeviceSettings(settings);
  }
  if (!flags.store.empty()) UserDefaults::setFileOverride(flags.store);
  setDebugLogEnabled(flags.verbose);
  return std::nullopt;
}

// CLI11 says only "A subcommand is required" for a word that names no command: name the word and the
// commands.
std::string parseErrorLine(CLI::App& app, int argc, char** argv, const CLI::ParseError& error) {
  if (!app.get_subcommands().empty()) return error.what();
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::string names;
    for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
      names += (names.empty() ? "" : ", ") + command->get_name();
    return "unknown command \"" + std::string(argv[i]) + "\" (commands: " + names + ")";
  }
  return error.what();
}

}  // namespace

void addHostCommand(HostCommand command) { hostCommands().push_back(std::move(command)); }

int NSExtensionMain(int argc, char** argv, int (*exportedMain)()) {
  CLI::App app{"The widget extension host: serves the bundle's widgets from the command line.",
               "widget-host"};
  app.require_subcommand(1);
  app.failure_message(CLI::FailureMessage::simple);
  app.set_version_flag(
      "--version",
      [] { return "widget-host " COMPANION_VERSION "\ntime-zone rules: " + timeZoneRulesDescription(); },
      "Print the version and where the time-zone rules come from, and exit");
  DeviceFlags flags;
  Request& request = pendingRequest();

  CLI::App* list =
      app.add_subcommand("list", "The bundle's widgets in order, with kinds, names and families");
  flags.addTo(list);
  for (const char* name : {"timeline", "snapshot", "placeholder"}) {
    CLI::App* command = app.add_subcommand(name, std::string("Answers a ") + name + " request as JSON");
    command->add_option("kind", request.kind, "Widget kind (default DayStreakWidget)");
    flags.addTo(command);
  }
  for (CLI::App* command : addRenderCommands(app, request.render)) flags.addTo(command);
  for (const HostCommand& extra : hostCommands()) {
    CLI::App* command = app.add_subcommand(extra.name, extra.summary);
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
    std::cerr << "widget-host: " << parseErrorLine(app, argc, argv, error) << "\n";
    return kExitUsage;
  }
  // CLI11 reports help on a subcommand as CallForHelp too; reaching here means a real request.
  request.command = app.get_subcommands().front()->get_name();
  if (auto failed = applyDeviceFlags(flags)) return *failed;
  try {
    exportedMain();
  } catch (const BuildFault& fault) {
    std::cerr << "widget-host: " << fault.what() << "\n";
    return kExitSoftware;
  }
  return request.status;
}

int runWidgetHost(const WidgetBundle& bundle) {
  std::vector<WidgetConfiguration> widgets;
  for (const auto& widget : bundle.body()) widgets.push_back(widget->body());
  Request& request = pendingRequest();
  try {
    if (request.command == "list") {
      request.status = listWidgets(widgets);
    } else if (request.command == "timeline" || request.command == "snapshot" ||
               request.command == "placeholder") {
      request.status = serveTimelineRequest(widgets, request);
    } else if (isRenderCommand(request.command)) {
      request.status = runRenderCommand(request.command, widgets, request.render);
    } else {
      for (const HostCommand& extra : hostCommands()) {
        if (extra.name == request.command) request.status = extra.run(widgets);
      }
    }
  } catch (const ui::TextMeasureError& error) {
    // Thrown while laying out, before anything is written: no picture from a measure that cannot be right.
    std::cerr << "widget-host: " << error.what() << "\n";
    request.status = kExitFailure;
  }
  return 0;
}

}  // namespace platform::host
