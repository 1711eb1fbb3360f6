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

namespace platform::host_drawing {
namespace {

using namespace widgets;

std::optional<std::any> readDecoded(const host::ActivityDecoder& decode, const std::string& path,
                                    const std::string& what) {
  auto json = readActivityJsonFile(path, what);
  if (!json) return std::nullopt;
  auto decoded = host::decodeActivityValue(decode, *json);
  if (!decoded) {
    std::cerr << "widget-host: the " << what << " in \"" << path << "\" do not decode: " << decoded.error()
              << "\n";
    return std::nullopt;
  }
  return std::move(decoded).value();
}

int report(const host::Refusal& refusal) {
  std::cerr << "widget-host: " << refusal.message << "\n";
  return refusal.status;
}

int writeTransitionFrames(const ActivityDescription& activity, const std::any& attributes,
                          const ui::LayoutResult& currentResult, ActivityPresentation presentation,
                          const host::DrawTarget& target, const host::RenderOptions& options) {
  auto previousState = readDecoded(activity.decodeState, options.previousStateFile, "previous state");
  if (!previousState) return kExitUsage;
  auto frames = host::transitionFrames(activity, attributes, *previousState, currentResult, presentation,
                                       target, options.frames);
  if (!frames) return report(frames.error());
  auto folder = OutputFolder::open(options.out);
  if (!folder) {
    std::cerr << "widget-host: " << folder.error() << "\n";
    return kExitFailure;
  }
  for (std::size_t k = 0; k < frames->size(); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03zu.png", k);
    const auto bytes = drawing::renderPngData((*frames)[k], target.scale);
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

int runActivityRender(const std::vector<WidgetConfiguration>& widgets, const host::RenderOptions& options,
                      bool layoutOnly) {
  auto found = host::activityOfKind(widgets, options.kind);
  if (!found) return report(found.error());
  const ActivityDescription& activity = **found;
  auto presentation = host::activityPresentationFor(options);
  if (!presentation) return report(presentation.error());
  const auto target = host::checkedDrawTarget(options);
  if (!target) return target.error();
  auto attributes = readDecoded(activity.decodeAttributes, options.attributesFile, "attributes");
  if (!attributes) return kExitUsage;
  auto state = readDecoded(activity.decodeState, options.stateFile, "state");
  if (!state) return kExitUsage;
  auto laidOut = host::drawActivity(activity, *attributes, *state, *presentation, *target);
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
  return host::writeDrawing(*laidOut, options.out, target->scale) ? kExitOk : kExitFailure;
}

}  // namespace platform::host_drawing
