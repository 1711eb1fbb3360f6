/*
 * Turns a Live Activity's attributes and state, given as JSON files, into a PNG, a layout dump or
 * a series of transition frames, and registers the preview command. runActivityRender drives the
 * work: it finds the widget, checks the presentation and device, decodes both files through the
 * activity's own functions, lays the presentation out, then picks the output. The helpers that
 * read files or look up the widget print the reason to stderr and return nothing, so their callers
 * only choose an exit code: kExitUsage for bad input, kExitFailure for output that cannot be
 * written.
 */
#include "platform/host/activity_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/host/widget_host.h"
#include "platform/ui/bundle.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/renderer.h"
#include "platform/ui/transition.h"

namespace platform::host {
namespace {

using namespace widgets;

// The size cap goes to the read itself, and exceeding it gets its own message naming the limit.
// `what` is only wording for the messages, such as "previous state".
std::optional<Json> readJsonFile(const std::string& path, const std::string& what) {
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

// The result is type-erased: only the activity whose `decode` made it knows the type inside, so it
// has to go back to that same activity's makeContext.
std::optional<std::any> readDecoded(const std::function<ActivityDecoded(const Json&)>& decode,
                                    const std::string& path, const std::string& what) {
  auto json = readJsonFile(path, what);
  if (!json) return std::nullopt;
  ActivityDecoded decoded = decode(*json);
  if (!decoded) {
    std::cerr << "widget-host: the " << what << " in \"" << path << "\" do not decode: " << decoded.error()
              << "\n";
    return std::nullopt;
  }
  return std::move(decoded).value();
}

// The longest animation in a laid-out tree: how long a transition between two evaluations lasts.
double longestAnimation(const ui::LayoutNode& node) {
  double longest = node.animation ? node.animation->animation.duration : 0;
  for (const auto& child : node.children) longest = std::max(longest, longestAnimation(child));
  return longest;
}

// Null for an unknown kind as well as for a widget without an activity, each with its own message;
// a non-null result therefore has a non-null activity().
const WidgetConfiguration* findActivity(const std::vector<WidgetConfiguration>& widgets,
                                        const std::string& kind) {
  const WidgetConfiguration* widget = widgetOfKind(widgets, kind);
  if (!widget) {
    std::cerr << "widget-host: unknown widget kind \"" << kind << "\" (see widget-host list)\n";
  } else if (!widget->activity()) {
    std::cerr << "widget-host: " << kind << " is not a Live Activity\n";
    return nullptr;
  }
  return widget;
}

// Lays out the previous state with the same attributes, presentation, profile and environment as
// the current one, so the two layouts differ only by what the state changes.
int writeTransitionFrames(const ActivityDescription& activity, const std::any& attributes,
                          const ui::LayoutResult& currentResult, ActivityPresentation presentation,
                          const DrawingSetup& setup, const RenderOptions& options) {
  auto previousState = readDecoded(activity.decodeState, options.previousStateFile, "previous state");
  if (!previousState) return kExitUsage;
  auto previous = layoutActivityPresentation(activity, activity.makeContext(attributes, *previousState),
                                             presentation, setup.profile.activity, setup.environment);
  if (!previous) return kExitUsage;
  // Zero or a negative count still yields one frame.
  const int frames = std::max(1, options.frames);
  // Only the new layout's animations count. Without one the duration is 0, and each frame is taken
  // at elapsed 0.
  const double duration = longestAnimation(currentResult.root);
  std::error_code folderError;
  // An existing folder is no error, and frames left there by an earlier, longer run are not
  // removed.
  std::filesystem::create_directories(options.out, folderError);
  if (folderError) {
    std::cerr << "widget-host: cannot make the folder \"" << options.out << "\": " << folderError.message()
              << "\n";
    return kExitFailure;
  }
  for (int k = 0; k < frames; ++k) {
    // Frame 0 is the moment of the change, the last one the end of the longest animation.
    const double elapsed = frames == 1 ? duration : duration * k / (frames - 1);
    // Even a ten-digit frame number needs just 21 bytes with its terminator. Numbers are padded to
    // three digits, so names stop sorting in frame order past frame-999.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", k);
    const ui::LayoutResult frame = ui::transitionFrame(*previous, currentResult, elapsed);
    // The first failed write ends the run; frames already written stay in the folder.
    if (!ui::renderPng(frame, std::filesystem::path(options.out) / name, setup.environment.displayScale)) {
      std::cerr << "widget-host: cannot write " << (std::filesystem::path(options.out) / name) << "\n";
      return kExitFailure;
    }
  }
  return kExitOk;
}

}  // namespace

std::optional<DrawingSetup> drawingSetup(const RenderOptions& options) {
  const auto target = checkedDrawTarget(options);
  if (!target) return std::nullopt;
  // The environment starts from its defaults, and only the scale and system version are taken from
  // the checked target.
  DrawingSetup setup{target->device, {}};
  setup.environment.displayScale = target->scale;
  setup.environment.systemVersion = target->systemVersion;
  return setup;
}

std::optional<std::any> readActivityContext(const ActivityDescription& activity,
                                            const std::string& attributesFile, const std::string& stateFile) {
  auto attributes = readDecoded(activity.decodeAttributes, attributesFile, "attributes");
  if (!attributes) return std::nullopt;
  auto state = readDecoded(activity.decodeState, stateFile, "state");
  if (!state) return std::nullopt;
  // Both arguments are std::any, so the compiler would not notice them swapped.
  return activity.makeContext(*attributes, *state);
}

int runActivityRender(const std::vector<WidgetConfiguration>& widgets, const RenderOptions& options,
                      bool layoutOnly) {
  const WidgetConfiguration* widget = findActivity(widgets, options.kind);
  if (!widget) return kExitUsage;
  // findActivity has already turned away widgets whose activity() is null.
  const ActivityDescription& activity = *widget->activity();
  auto presentation = presentationFromName(options.presentation);
  if (!presentation) {
    std::cerr << "widget-host: unknown presentation \"" << options.presentation
              << "\" (lock-screen, expanded, compact-leading, compact-trailing or minimal)\n";
    return kExitUsage;
  }
  auto setup = drawingSetup(options);
  if (!setup) return kExitUsage;
  // Decoded separately rather than through readActivityContext, because the transition branch
  // needs the attributes again to build the previous state's context.
  auto attributes = readDecoded(activity.decodeAttributes, options.attributesFile, "attributes");
  if (!attributes) return kExitUsage;
  auto state = readDecoded(activity.decodeState, options.stateFile, "state");
  if (!state) return kExitUsage;
  auto laidOut = layoutActivityPresentation(activity, activity.makeContext(*attributes, *state),
                                            *presentation, setup->profile.activity, setup->environment);
  if (!laidOut) {
    std::cerr << "widget-host: " << setup->profile.name << ": " << laidOut.error() << "\n";
    return kExitUsage;
  }
  // A dump needs no --out, so this branch comes before the check for it, and a previous state file
  // is ignored here.
  if (layoutOnly) {
    const std::string dump = ui::layoutDump(*laidOut).dump(2);
    if (options.out.empty()) {
      std::cout << dump << "\n";
      return kExitOk;
    }
    std::ofstream out(options.out, std::ios::binary);
    out << dump << "\n";
    out.close();  // a full disk shows only when the buffer goes out
    if (!out) {
      std::cerr << "widget-host: cannot write \"" << options.out << "\"\n";
      return kExitFailure;
    }
    return kExitOk;
  }
  if (options.out.empty()) {
    std::cerr << "widget-host: render needs --out\n";
    return kExitUsage;
  }
  // With a previous state, --out names a folder of frames; without one it names a single image
  // file.
  if (!options.previousStateFile.empty()) {
    return writeTransitionFrames(activity, *attributes, *laidOut, *presentation, *setup, options);
  }
  return writeDrawing(*laidOut, options.out, setup->environment.displayScale) ? kExitOk : kExitFailure;
}

void addPreviewCommand() {
  // Static because the option bindings and the run callback both refer to it and may be used after
  // this function has returned. The parser fills it before runPreview reads it.
  static RenderOptions options;
  auto drawingOptions = [](CLI::App& command) {
    command.add_option("--device", options.device,
                       "Device profile (default: the first of the host's profiles)");
    command.add_option("--scale", options.scale, "Pixels per point (default: the device's)");
    command.add_option("--resources", options.resources,
                       "The extension bundle's folder (default: resources/)");
  };
  addHostCommand(
      {"preview", "Draws every presentation of every widget and an index.html gallery",
       [](const std::vector<WidgetConfiguration>& widgets) { return runPreview(widgets, options); },
       [drawingOptions](CLI::App& command) {
         command.add_option("--out", options.out, "Output folder")->required();
         command.add_option("--attributes", options.attributesFile,
                            "Attributes JSON file (default: the bundle's demo/attributes.json)");
         command.add_option("--state", options.stateFile,
                            "Content state JSON file (default: the bundle's demo/state.json)");
         drawingOptions(command);
       }});
}

}  // namespace platform::host
