#include "platform/host_drawing/render_commands.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "platform/foundation/file_write.h"
#include "platform/foundation/json.h"
#include "platform/foundation/network_address.h"
#include "platform/foundation/trusted_roots.h"
#include "platform/host/drawing.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_commands.h"
#include "platform/host_drawing/encode_drawing.h"
#include "platform/widgets/device_profile.h"

namespace platform::host_drawing {
namespace {

using namespace widgets;

std::string profileNames() {
  std::string names;
  for (const auto& profile : deviceProfiles()) names += (names.empty() ? "" : ", ") + profile.name;
  return names;
}

}  // namespace

Result<host::DrawTarget, host::Refusal> checkedDrawTarget(const host::RenderOptions& options) {
  auto target = host::drawTargetFor(options);
  if (!target) return Failure{target.error()};
  if (!options.caFile.empty()) {
    auto roots = readTrustedRoots(options.caFile);
    if (!roots) return host::refused(roots.error(), "ca-file");
    RemoteAccessPolicy policy = remoteAccessPolicy();
    policy.extraTrustedRoots = std::move(roots).value();
    setRemoteAccessPolicy(std::move(policy));
  }
  return std::move(target).value();
}

void addCaFileOption(CLI::App& command, std::string& file) {
  command.add_option("--ca-file", file,
                     "An extra trusted root certificate (PEM) for https covers, trusted beside the system's");
}

Result<void, host::Refusal> writeDrawing(const ui::LayoutResult& layout, const std::filesystem::path& path,
                                         double scale) {
  // Each command refuses another extension before it draws (status 2); past that, it is a failed write.
  const auto format = host::drawingFormatOf(path);
  if (!format)
    return host::refused("\"" + path.string() + "\" must end in .png, .svg or .pdf", "out", kExitFailure);
  const auto bytes = encodeDrawing(layout, *format, scale);
  if (!bytes)
    return host::refused("could not draw \"" + path.string() + "\": " + bytes.error(), "out", kExitFailure);
  if (auto written = writeFileReplacing(path, *bytes); !written)
    return host::refused(written.error(), "out", kExitFailure);
  return {};
}

void addAppearanceOption(CLI::App& command, std::string& name) {
  command.add_option("--appearance", name,
                     "How the phone shows it: " + std::string(ui::appearanceNames()) + " (default light)");
}

namespace {

void addRenderOptions(CLI::App& command, host::RenderOptions& options, bool render) {
  if (render) command.add_option("--out", options.out, "The file to write; .png, .svg or .pdf")->required();
  command.add_option("kind", options.kind, "Widget kind (default DayStreakWidget)");
  command.add_option("--family", options.family,
                     "Widget family: small or medium (default: the widget's first)");
  command.add_option("--device", options.device,
                     "Device profile: " + profileNames() + " (default: the first)");
  command.add_option("--scale", options.scale, "Pixels per point of PNG output (default: the device's)");
  command
      .add_option("--os-version", options.systemVersion,
                  "System version drawn for, e.g. 16.4 or 17.0 (default 17.0)")
      ->check(host::notEmpty());
  command.add_option("--resources", options.resources,
                     "Bundle folder with Assets/, Fonts/, Localizable.xcstrings");
  addAppearanceOption(command, options.appearance);
  command.add_option("--presentation", options.presentation,
                     "Live Activity: lock-screen, expanded, compact-leading, compact-trailing or minimal");
  command.add_option("--attributes", options.attributesFile, "Live Activity: the attributes JSON file");
  command.add_option("--state", options.stateFile, "Live Activity: the content state JSON file");
  addCaFileOption(command, options.caFile);
  if (!render) return;
  CLI::Option* previousState = command.add_option(
      "--previous-state", options.previousStateFile,
      "Live Activity: the previous content state; writes the transition's frames into --out (a folder)");
  // Frames are only drawn for a transition: without the state it starts from, the count would be ignored.
  command.add_option("--frames", options.frames, "Live Activity: how many transition frames (default 8)")
      ->check(CLI::Range(1, 600))
      ->needs(previousState);
}

}  // namespace

void addRenderCommands() {
  static host::RenderOptions options;
  host::addHostCommand({"render", "Draws a presentation to a PNG, SVG or PDF file",
                        [](const std::vector<WidgetConfiguration>& widgets) {
                          return runRenderCommand("render", widgets, options);
                        },
                        [](CLI::App& command) { addRenderOptions(command, options, true); }});
  host::addHostCommand({"layout", "Prints a presentation's layout (frames, texts, images) as JSON",
                        [](const std::vector<WidgetConfiguration>& widgets) {
                          return runRenderCommand("layout", widgets, options);
                        },
                        [](CLI::App& command) { addRenderOptions(command, options, false); }});
}

host::CommandOutcome runRenderCommand(std::string_view command,
                                      const std::vector<WidgetConfiguration>& widgets,
                                      const host::RenderOptions& options) {
  // A transition's frames go into a folder; every other render writes one file named by its format.
  if (command == "render" && options.previousStateFile.empty() && !host::drawingFormatOf(options.out))
    return host::refused("--out \"" + options.out + "\" must end in .png, .svg or .pdf", "out");
  if (const WidgetConfiguration* widget = widgetOfKind(widgets, options.kind); widget && widget->activity()) {
    if (options.attributesFile.empty() || options.stateFile.empty())
      return host::refused(widget->kind() + " is a Live Activity: give --attributes FILE and --state FILE",
                           "kind");
    return runActivityRender(widgets, options, command == "layout");
  }
  const auto target = checkedDrawTarget(options);
  if (!target) return Failure{target.error()};

  // Live Activities were handed to their own renderer above; what remains is a home-screen widget.
  const WidgetConfiguration* widget = widgetOfKind(widgets, options.kind);
  if (!widget) return host::refused("unknown kind \"" + options.kind + "\" (see widget-host list)", "kind");
  auto drawn = host::drawWidget(*widget, options, *target);
  if (!drawn) return Failure{drawn.error()};

  if (command == "render") {
    if (auto written = writeDrawing(drawn->layout, options.out, target->scale); !written)
      return Failure{written.error()};
    return kExitOk;
  }
  std::cout << host::widgetLayoutJson(*drawn).dump(2) << "\n";
  return kExitOk;
}

}  // namespace platform::host_drawing
