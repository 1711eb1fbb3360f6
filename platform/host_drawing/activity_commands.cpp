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
#include "platform/host_drawing/render_commands.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/transition.h"

namespace platform::host {
namespace {

using namespace widgets;

std::optional<std::any> readDecoded(const ActivityDecoder& decode, const std::string& path,
                                    const std::string& what) {
  auto json = readActivityJsonFile(path, what);
  if (!json) return std::nullopt;
  auto decoded = decodeActivityValue(decode, *json);
  if (!decoded) {
    std::cerr << "widget-host: the " << what << " in \"" << path << "\" do not decode: " << decoded.error()
              << "\n";
    return std::nullopt;
  }
  return std::move(decoded).value();
}

int report(const Refusal& refusal) {
  std::cerr << "widget-host: " << refusal.message << "\n";
  return refusal.status;
}

int writeTransitionFrames(const ActivityDescription& activity, const std::any& attributes,
                          const ui::LayoutResult& currentResult, ActivityPresentation presentation,
                          const DrawTarget& target, const RenderOptions& options) {
  auto previousState = readDecoded(activity.decodeState, options.previousStateFile, "previous state");
  if (!previousState) return kExitUsage;
  auto frames = transitionFrames(activity, attributes, *previousState, currentResult, presentation, target,
                                 options.frames);
  if (!frames) return report(frames.error());
  auto folder = OutputFolder::open(options.out);
  if (!folder) {
    std::cerr << "widget-host: " << folder.error() << "\n";
    return kExitFailure;
  }
  for (std::size_t k = 0; k < frames->size(); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03zu.png", k);
    const auto bytes = ui::renderPngData((*frames)[k], target.scale);
    const Result<void, std::string> written =
        bytes ? folder->write(name, *bytes)
              : Failure{"cannot draw " + (folder->path() / name).string() + ": " + bytes.error()};
    if (!written) {
      std::cerr << "widget-host: " << written.error() << "\n";
      return kExitFailure;
    }
  }
  return kExitOk;
}

}  // namespace

std::optional<Json> readActivityJsonFile(const std::string& path, const std::string& what) {
  auto text = readWholeFile(path, kMaxActivityDataBytes);
  if (!text) {
    if (text.error().kind == FileReadError::Kind::tooLarge) {
      std::cerr << "widget-host: the " << what << " file \"" << path << "\" holds more than "
                << kMaxActivityDataBytes << " bytes, the most a Live Activity's data may\n";
    } else {
      std::cerr << "widget-host: cannot read the " << what << " file: " << text.error().description << "\n";
    }
    return std::nullopt;
  }
  auto json = parseJson(stringView(*text));
  if (!json) {
    std::cerr << "widget-host: the " << what << " file \"" << path << "\" is not JSON: " << json.error()
              << "\n";
    return std::nullopt;
  }
  return std::move(json).value();
}

int runActivityRender(const std::vector<WidgetConfiguration>& widgets, const RenderOptions& options,
                      bool layoutOnly) {
  auto found = activityOfKind(widgets, options.kind);
  if (!found) return report(found.error());
  const ActivityDescription& activity = **found;
  auto presentation = activityPresentationFor(options);
  if (!presentation) return report(presentation.error());
  const auto target = checkedDrawTarget(options);
  if (!target) return target.error();
  auto attributes = readDecoded(activity.decodeAttributes, options.attributesFile, "attributes");
  if (!attributes) return kExitUsage;
  auto state = readDecoded(activity.decodeState, options.stateFile, "state");
  if (!state) return kExitUsage;
  auto laidOut = drawActivity(activity, *attributes, *state, *presentation, *target);
  if (!laidOut) return report(laidOut.error());
  if (layoutOnly) {
    const std::string dump = ui::layoutDump(*laidOut).dump(2);
    if (options.out.empty()) {
      std::cout << dump << "\n";
      return kExitOk;
    }
    if (auto written = writeFileReplacing(options.out, dataFromString(dump + "\n")); !written) {
      std::cerr << "widget-host: " << written.error() << "\n";
      return kExitFailure;
    }
    return kExitOk;
  }
  if (options.out.empty()) {
    std::cerr << "widget-host: render needs --out\n";
    return kExitUsage;
  }
  if (!options.previousStateFile.empty()) {
    return writeTransitionFrames(activity, *attributes, *laidOut, *presentation, *target, options);
  }
  return writeDrawing(*laidOut, options.out, target->scale) ? kExitOk : kExitFailure;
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
