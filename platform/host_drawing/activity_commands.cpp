#include "platform/host_drawing/activity_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/drawing/renderer.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/file_write.h"
#include "platform/foundation/json.h"
#include "platform/host/drawing.h"
#include "platform/host/widget_host.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/transition.h"

namespace platform::host {
namespace {

using namespace widgets;

// The flag that names a data file: the "previous state" is --previous-state's.
std::string flagOf(std::string what) {
  std::replace(what.begin(), what.end(), ' ', '-');
  return what;
}

Result<std::any, Refusal> readDecoded(const ActivityDecoder& decode, const std::string& path,
                                      const std::string& what) {
  auto json = readActivityJsonFile(path, what);
  if (!json) return Failure{json.error()};
  auto decoded = decodeActivityValue(decode, *json);
  if (!decoded)
    return refused("the " + what + " in \"" + path + "\" do not decode: " + decoded.error(), flagOf(what));
  return std::move(decoded).value();
}

CommandOutcome writeTransitionFrames(const ActivityDescription& activity, const std::any& attributes,
                                     const ui::LayoutResult& currentResult, ActivityPresentation presentation,
                                     const DrawTarget& target, const RenderOptions& options) {
  auto previousState = readDecoded(activity.decodeState, options.previousStateFile, "previous state");
  if (!previousState) return Failure{previousState.error()};
  auto frames = transitionFrames(activity, attributes, *previousState, currentResult, presentation, target,
                                 options.frames);
  if (!frames) return Failure{frames.error()};
  auto folder = OutputFolder::open(options.out);
  if (!folder) return refused(folder.error(), "out", kExitFailure);
  for (std::size_t k = 0; k < frames->size(); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03zu.png", k);
    const auto bytes = ui::renderPngData((*frames)[k], target.scale);
    const Result<void, std::string> written =
        bytes ? folder->write(name, *bytes)
              : Failure{"cannot draw " + (folder->path() / name).string() + ": " + bytes.error()};
    if (!written) return refused(written.error(), "out", kExitFailure);
  }
  return kExitOk;
}

}  // namespace

Result<Json, Refusal> readActivityJsonFile(const std::string& path, const std::string& what) {
  auto text = readWholeFile(path, kMaxActivityDataBytes);
  if (!text) {
    if (text.error().kind == FileReadError::Kind::tooLarge) {
      return refused("the " + what + " file \"" + path + "\" holds more than " +
                         std::to_string(kMaxActivityDataBytes) +
                         " bytes, the most a Live Activity's data may",
                     flagOf(what));
    }
    return refused("cannot read the " + what + " file: " + text.error().description, flagOf(what));
  }
  auto json = parseJson(stringView(*text));
  if (!json)
    return refused("the " + what + " file \"" + path + "\" is not JSON: " + json.error(), flagOf(what));
  return std::move(json).value();
}

CommandOutcome runActivityRender(const std::vector<WidgetConfiguration>& widgets,
                                 const RenderOptions& options, bool layoutOnly) {
  auto found = activityOfKind(widgets, options.kind);
  if (!found) return Failure{found.error()};
  const ActivityDescription& activity = **found;
  auto presentation = activityPresentationFor(options);
  if (!presentation) return Failure{presentation.error()};
  const auto target = checkedDrawTarget(options);
  if (!target) return Failure{target.error()};
  auto attributes = readDecoded(activity.decodeAttributes, options.attributesFile, "attributes");
  if (!attributes) return Failure{attributes.error()};
  auto state = readDecoded(activity.decodeState, options.stateFile, "state");
  if (!state) return Failure{state.error()};
  auto laidOut = drawActivity(activity, *attributes, *state, *presentation, *target);
  if (!laidOut) return Failure{laidOut.error()};
  if (layoutOnly) {
    const std::string dump = ui::layoutDump(*laidOut).dump(2);
    if (options.out.empty()) {
      std::cout << dump << "\n";
      return kExitOk;
    }
    if (auto written = writeFileReplacing(options.out, dataFromString(dump + "\n")); !written)
      return refused(written.error(), "out", kExitFailure);
    return kExitOk;
  }
  if (options.out.empty()) return refused("render needs --out", "out");
  if (!options.previousStateFile.empty())
    return writeTransitionFrames(activity, *attributes, *laidOut, *presentation, *target, options);
  if (auto written = writeDrawing(*laidOut, options.out, target->scale); !written)
    return Failure{written.error()};
  return kExitOk;
}

void addPreviewCommand() {
  static RenderOptions options;
  static PreviewAxes axes;
  auto drawingOptions = [](CLI::App& command) {
    command.add_option("--device", options.device,
                       "Device profile (default: the first of the host's profiles)");
    command.add_option("--scale", options.scale, "Pixels per point (default: the device's)");
    command.add_option("--resources", options.resources,
                       "The extension bundle's folder (default: resources/)");
    addCaFileOption(command, options.caFile);
    addAppearanceOption(command, options.appearance);
  };
  addHostCommand(
      {"preview",
       "Draws every presentation of every widget, bare and in place, for each device, language (--languages) "
       "and appearance, with an index.html page and a manifest.json",
       [](const std::vector<WidgetConfiguration>& widgets) { return runPreview(widgets, options, axes); },
       [drawingOptions](CLI::App& command) {
         command.add_option("--out", options.out, "Output folder")->required();
         command.add_option("--devices", axes.devices,
                            "Device profiles, comma-separated, or all (default: --device, else the first)");
         command.add_option(
             "--appearances", axes.appearances,
             "Appearances, comma-separated: light, dark, tinted[:RRGGBB], standby, standby-night "
             "(default: light)");
         command.add_option("--attributes", options.attributesFile,
                            "Attributes JSON file (default: the bundle's demo/attributes.json)");
         command.add_option("--state", options.stateFile,
                            "Content state JSON file (default: the bundle's demo/state.json)");
         drawingOptions(command);
       }});
}

}  // namespace platform::host
