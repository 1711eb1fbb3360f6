/*
 * Serves the render and layout commands: one draws a presentation to a file, the other prints its
 * layout as JSON. addRenderCommands binds the flags to a RenderOptions, which runRenderCommand
 * reads after parsing. It hands a Live Activity to runActivityRender; for a home-screen widget it
 * checks the target with checkedDrawTarget, lays out the current entry with layOutWidget, and ends
 * in writeDrawing or a JSON dump. The inner helpers return a Refusal instead of printing, and
 * refuse turns it into one line on stderr and an exit status.
 */
#include "platform/host/render_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/host/activity_commands.h"
#include "platform/host/widget_host.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/renderer.h"
#include "platform/widgets/widget_renderer.h"

namespace platform::host {
namespace {

using namespace widgets;

enum class OutputFormat { png, svg, pdf };

// A refusal: the message for stderr and the exit status.
struct Refusal {
  std::string message;
  int status = kExitUsage;
};

// The Failure converts to a Result of whatever value type the caller returns, so a check can end
// with return refused(...).
Failure<Refusal> refused(std::string message, int status = kExitUsage) {
  return Failure{Refusal{std::move(message), status}};
}

// Returns the status so that a command can print and leave in one statement; writeDrawing ignores
// it because its answer is a bool.
int refuse(const Refusal& refusal) {
  std::cerr << "widget-host: " << refusal.message << "\n";
  return refusal.status;
}

// Letter case does not matter, so chart.PNG is a PNG. A path without an extension gives nothing,
// and so does a file named just .png, since std::filesystem reads that as a name with no
// extension.
std::optional<OutputFormat> outputFormatOf(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
  // bytes; hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return OutputFormat::png;
  if (extension == ".svg") return OutputFormat::svg;
  if (extension == ".pdf") return OutputFormat::pdf;
  return std::nullopt;
}

// "17", "16.4" or "17.0.1": one to three dot-separated whole numbers.
std::optional<ui::OperatingSystemVersion> parseSystemVersion(std::string_view text) {
  int parts[3] = {0, 0, 0};
  std::size_t count = 0;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  while (count < 3) {
    auto [next, error] = std::from_chars(cursor, end, parts[count]);
    // from_chars also reports a number too large for int as an error, and it accepts a minus sign,
    // so negative parts are refused here.
    if (error != std::errc() || next == cursor || parts[count] < 0) return std::nullopt;
    ++count;
    cursor = next;
    if (cursor == end) return ui::OperatingSystemVersion{parts[0], parts[1], parts[2]};
    if (*cursor != '.') return std::nullopt;
    ++cursor;
  }
  return std::nullopt;
}

std::string profileNames() {
  std::string names;
  for (const auto& profile : deviceProfiles()) names += (names.empty() ? "" : ", ") + profile.name;
  return names;
}

// Starts from the default device and lets each option given replace its part. The scale is taken
// from the device first, so an explicit --scale wins over it. Setting the bundle path changes the
// whole process, and it comes last so that a refused option leaves it as it was.
Result<DrawTarget, Refusal> drawTargetFor(const RenderOptions& options) {
  DrawTarget target{defaultDeviceProfile(), defaultDeviceProfile().scale, {}};
  if (!options.device.empty()) {
    auto profile = deviceProfileNamed(options.device);
    if (!profile) return refused("unknown device \"" + options.device + "\" (known: " + profileNames() + ")");
    target.device = *profile;
    target.scale = profile->scale;
  }
  if (options.scale) {
    // Beyond 8× a widget is tens of megapixels: a typing error, not a display.
    if (!(*options.scale > 0 && *options.scale <= 8)) {
      return refused("--scale must be above 0 and at most 8, not " + std::to_string(*options.scale));
    }
    target.scale = *options.scale;
  }
  if (!options.systemVersion.empty()) {
    auto version = parseSystemVersion(options.systemVersion);
    if (!version)
      return refused("--os-version \"" + options.systemVersion + "\" is not a version such as 16.4 or 17.0");
    target.systemVersion = *version;
  }
  if (!options.resources.empty()) {
    std::error_code error;
    // With the error code, a path that is missing or cannot be read counts as not a folder instead
    // of throwing.
    if (!std::filesystem::is_directory(options.resources, error)) {
      return refused("--resources \"" + options.resources + "\" is not a folder");
    }
    ui::Bundle::setMainBundlePath(options.resources);
  }
  return target;
}

// The patch number appears only when it is not zero: 17, 0, 0 gives "17.0" and 17, 0, 1 gives
// "17.0.1".
std::string versionText(const ui::OperatingSystemVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) +
         (version.patch ? "." + std::to_string(version.patch) : "");
}

std::string familyList(const WidgetConfiguration& widget) {
  std::string names;
  for (WidgetFamily family : widget.families())
    names += (names.empty() ? "" : ", ") + std::string(familyName(family));
  return names;
}

// What was laid out, and the facts that the layout command prints beside the dump.
struct Drawn {
  ui::LayoutResult layout;
  Json about;
};

// A family the widget cannot serve is the caller's mistake and keeps the default kExitUsage; a
// provider that gives no timeline, entry or view is a kExitFailure.
Result<Drawn, Refusal> layOutWidget(const WidgetConfiguration& widget, const RenderOptions& options,
                                    const DrawTarget& target) {
  if (widget.families().empty()) return refused(widget.kind() + " offers no family");
  WidgetFamily family = widget.families().front();
  if (!options.family.empty()) {
    auto named = familyFromName(options.family);
    if (!named)
      return refused("unknown family \"" + options.family + "\" (the flag takes " + familySpellings() + ")");
    // A real family may still be one this widget does not offer, so it gets its own message with
    // the list of those it does.
    if (std::find(widget.families().begin(), widget.families().end(), *named) == widget.families().end()) {
      return refused(widget.kind() + " does not offer the family \"" + options.family + "\" (it offers " +
                     familyList(widget) + ")");
    }
    family = *named;
  }
  auto timeline = widget.timeline(TimelineProviderContext{family, false});
  if (!timeline)
    return refused("the provider of " + widget.kind() + " did not complete the timeline", kExitFailure);
  // The entry depends on the current time; entryDate in the facts below tells which one was
  // chosen.
  auto entry = entryInEffect(*timeline, Date::now());
  if (!entry) return refused("the timeline of " + widget.kind() + " holds no entry", kExitFailure);
  const WidgetPresentation presentation{family, target.device, target.scale, target.systemVersion, nullptr};
  auto result = layoutWidget(widget, *entry, presentation);
  if (!result) return refused(widget.kind() + " has no view to draw", kExitFailure);
  Json about = {{"kind", widget.kind()},
                {"family", familyName(family)},
                {"device", target.device.name},
                {"scale", target.scale},
                {"systemVersion", versionText(target.systemVersion)},
                {"contentMargin", widgetContentMargin(presentation)},
                {"entryDate", formatISO8601(entry->date, currentTimeZoneId())}};
  return Drawn{std::move(*result), std::move(about)};
}

}  // namespace

std::optional<DrawTarget> checkedDrawTarget(const RenderOptions& options) {
  auto target = drawTargetFor(options);
  // The status is dropped here: each refusal of drawTargetFor carries kExitUsage, which
  // runRenderCommand returns when it gets nothing.
  if (!target) {
    refuse(target.error());
    return std::nullopt;
  }
  return std::move(target).value();
}

bool writeDrawing(const ui::LayoutResult& layout, const std::filesystem::path& path, double scale) {
  const auto format = outputFormatOf(path);
  bool written = false;
  if (!format) {
    refuse({"\"" + path.string() + "\" must end in .png, .svg or .pdf"});
    return false;
  }
  switch (*format) {
    case OutputFormat::png:
      written = ui::renderPng(layout, path, scale);
      break;
    case OutputFormat::svg:
      written = ui::renderSvg(layout, path);
      break;
    case OutputFormat::pdf:
      written = ui::renderPdf(layout, path);
      break;
  }
  if (!written) refuse({"could not write \"" + path.string() + "\"", kExitFailure});
  return written;
}

// CLI11 keeps references to these fields and fills them while parsing, so options must live until
// parsing is done. A flag not given leaves its field's default in place.
std::vector<CLI::App*> addRenderCommands(CLI::App& app, RenderOptions& options) {
  CLI::App* render = app.add_subcommand("render", "Draws a presentation to a PNG, SVG or PDF file");
  CLI::App* layout =
      app.add_subcommand("layout", "Prints a presentation's layout (frames, texts, images) as JSON");
  render->add_option("--out", options.out, "The file to write; .png, .svg or .pdf")->required();
  for (CLI::App* command : {render, layout}) {
    command->add_option("kind", options.kind, "Widget kind (default DayStreakWidget)");
    command->add_option("--family", options.family,
                        "Widget family: small or medium (default: the widget's first)");
    command->add_option("--device", options.device,
                        "Device profile: " + profileNames() + " (default: the first)");
    command->add_option("--scale", options.scale, "Pixels per point of PNG output (default: the device's)");
    // An empty value is refused because drawTargetFor takes an empty systemVersion to mean that
    // the flag was not given.
    command
        ->add_option("--os-version", options.systemVersion,
                     "System version drawn for, e.g. 16.4 or 17.0 (default 17.0)")
        ->check(CLI::Validator(
            [](const std::string& value) {
              return value.empty() ? std::string("must not be empty") : std::string();
            },
            "", "not empty"));
    command->add_option("--resources", options.resources, "Bundle folder with Assets/, Fonts/, strings/");
    command->add_option("--presentation", options.presentation,
                        "Live Activity: lock-screen, expanded, compact-leading, compact-trailing or minimal");
    command->add_option("--attributes", options.attributesFile, "Live Activity: the attributes JSON file");
    command->add_option("--state", options.stateFile, "Live Activity: the content state JSON file");
  }
  CLI::Option* previousState = render->add_option(
      "--previous-state", options.previousStateFile,
      "Live Activity: the previous content state; writes the transition's frames into --out (a folder)");
  // Frames are only drawn for a transition: without the state it starts from, the count would be ignored.
  render->add_option("--frames", options.frames, "Live Activity: how many transition frames (default 8)")
      ->check(CLI::Range(1, 600))
      ->needs(previousState);
  return {render, layout};
}

bool isRenderCommand(std::string_view command) { return command == "render" || command == "layout"; }

int runRenderCommand(std::string_view command, const std::vector<WidgetConfiguration>& widgets,
                     const RenderOptions& options) {
  // A transition's frames go into a folder; every other render writes one file named by its format.
  if (command == "render" && options.previousStateFile.empty() && !outputFormatOf(options.out)) {
    return refuse({"--out \"" + options.out + "\" must end in .png, .svg or .pdf"});
  }
  // An unknown kind gives null and falls through to the check below, after the target has been
  // checked, so a wrong device is reported before a wrong kind.
  if (const WidgetConfiguration* widget = widgetOfKind(widgets, options.kind); widget && widget->activity()) {
    if (options.attributesFile.empty() || options.stateFile.empty()) {
      return refuse({widget->kind() + " is a Live Activity: give --attributes FILE and --state FILE"});
    }
    return runActivityRender(widgets, options, command == "layout");
  }
  const auto target = checkedDrawTarget(options);
  if (!target) return kExitUsage;

  // Live Activities were handed to their own renderer above; what remains is a home-screen widget.
  const WidgetConfiguration* widget = widgetOfKind(widgets, options.kind);
  if (!widget) return refuse({"unknown kind \"" + options.kind + "\" (see widget-host list)"});
  auto drawn = layOutWidget(*widget, options, *target);
  if (!drawn) return refuse(drawn.error());

  const Drawn& result = *drawn;
  if (command == "render")
    return writeDrawing(result.layout, options.out, target->scale) ? kExitOk : kExitFailure;
  Json out = result.about;
  out.update(ui::layoutDump(result.layout));
  std::cout << out.dump(2) << "\n";
  return kExitOk;
}

}  // namespace platform::host
