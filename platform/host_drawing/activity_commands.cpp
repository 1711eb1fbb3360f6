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

namespace platform::host_drawing {
namespace {

using namespace widgets;

// The flag that names a data file: the "previous state" is --previous-state's.
std::string flagOf(std::string what) {
  std::replace(what.begin(), what.end(), ' ', '-');
  return what;
}

Result<std::any, host::Refusal> readDecoded(const host::ActivityDecoder& decode, const std::string& path,
                                            const std::string& what) {
  auto json = readActivityJsonFile(path, what);
  if (!json) return Failure{json.error()};
  auto decoded = host::decodeActivityValue(decode, *json);
  if (!decoded)
    return host::refused("the " + what + " in \"" + path + "\" do not decode: " + decoded.error(),
                         flagOf(what));
  return std::move(decoded).value();
}

host::CommandOutcome writeTransitionFrames(const ActivityDescription& activity, const std::any& attributes,
                                           const ui::LayoutResult& currentResult,
                                           ActivityPresentation presentation, const host::DrawTarget& target,
                                           const host::RenderOptions& options) {
  auto previousState = readDecoded(activity.decodeState, options.previousStateFile, "previous state");
  if (!previousState) return Failure{previousState.error()};
  auto frames = host::transitionFrames(activity, attributes, *previousState, currentResult, presentation,
                                       target, options.frames);
  if (!frames) return Failure{frames.error()};
  auto folder = OutputFolder::open(options.out);
  if (!folder) return host::refused(folder.error(), "out", kExitFailure);
  for (std::size_t k = 0; k < frames->size(); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03zu.png", k);
    const auto bytes = drawing::renderPngData((*frames)[k], target.scale);
    const Result<void, std::string> written =
        bytes ? folder->write(name, *bytes)
              : Failure{"cannot draw " + (folder->path() / name).string() + ": " + bytes.error()};
    if (!written) return host::refused(written.error(), "out", kExitFailure);
  }
  return kExitOk;
}

}  // namespace

Result<Json, host::Refusal> readActivityJsonFile(const std::string& path, const std::string& what) {
  auto text = readWholeFile(path, kMaxActivityDataBytes);
  if (!text) {
    if (text.error().kind == FileReadError::Kind::tooLarge) {
      return host::refused("the " + what + " file \"" + path + "\" holds more than " +
                               std::to_string(kMaxActivityDataBytes) +
                               " bytes, the most a Live Activity's data may",
                           flagOf(what));
    }
    return host::refused("cannot read the " + what + " file: " + text.error().description, flagOf(what));
  }
  auto json = parseJson(stringView(*text));
  if (!json)
    return host::refused("the " + what + " file \"" + path + "\" is not JSON: " + json.error(), flagOf(what));
  return std::move(json).value();
}

host::CommandOutcome runActivityRender(const std::vector<WidgetConfiguration>& widgets,
                                       const host::RenderOptions& options, bool layoutOnly) {
  auto found = host::activityOfKind(widgets, options.kind);
  if (!found) return Failure{found.error()};
  const ActivityDescription& activity = **found;
  auto presentation = host::activityPresentationFor(options);
  if (!presentation) return Failure{presentation.error()};
  const auto target = checkedDrawTarget(options);
  if (!target) return Failure{target.error()};
  auto attributes = readDecoded(activity.decodeAttributes, options.attributesFile, "attributes");
  if (!attributes) return Failure{attributes.error()};
  auto state = readDecoded(activity.decodeState, options.stateFile, "state");
  if (!state) return Failure{state.error()};
  auto laidOut = host::drawActivity(activity, *attributes, *state, *presentation, *target);
  if (!laidOut) return Failure{laidOut.error()};
  if (layoutOnly) {
    const std::string dump = ui::layoutDump(*laidOut).dump(2);
    if (options.out.empty()) {
      std::cout << dump << "\n";
      return kExitOk;
    }
    if (auto written = writeFileReplacing(options.out, dataFromString(dump + "\n")); !written)
      return host::refused(written.error(), "out", kExitFailure);
    return kExitOk;
  }
  if (options.out.empty()) return host::refused("render needs --out", "out");
  if (!options.previousStateFile.empty())
    return writeTransitionFrames(activity, *attributes, *laidOut, *presentation, *target, options);
  if (auto written = writeDrawing(*laidOut, options.out, target->scale); !written)
    return Failure{written.error()};
  return kExitOk;
}

}  // namespace platform::host_drawing
