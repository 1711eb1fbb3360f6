#include "platform/host_drawing/activity_push_commands.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/foundation/file_read.h"
#include "platform/host/widget_host.h"
#include "platform/host_drawing/activity_push_steps.h"
#include "platform/host_drawing/render_commands.h"

namespace platform::host_drawing {
namespace {

using namespace widgets;

struct PushOptions {
  CLI::App* validate = nullptr;
  std::string kind;  // default: the bundle's first Live Activity
  std::vector<std::string> files;
  std::optional<std::string> topic, pushType;
  std::vector<std::string> instants;
  std::vector<std::string> arrivals;
  host::RenderOptions drawing;
};

PushOptions& pushOptions() {
  static PushOptions options;
  return options;
}

// A payload file, or standard input for "-".
Result<std::string, host::Refusal> readPayload(const std::string& path) {
  if (path == "-") {
    std::string text;
    std::istreambuf_iterator<char> in(std::cin), end;
    while (in != end && text.size() <= kMaxActivityPushFileBytes) text.push_back(*in++);
    if (text.size() <= kMaxActivityPushFileBytes) return text;
  } else {
    auto data = readWholeFile(path, kMaxActivityPushFileBytes);
    if (data) return std::string(stringView(*data));
    if (data.error().kind != FileReadError::Kind::tooLarge)
      return host::refused("cannot read the payload: " + data.error().description, "payload");
  }
  return host::refused("not a payload: \"" + path + "\" holds more than " +
                           std::to_string(kMaxActivityPushFileBytes) + " bytes",
                       "payload");
}

Result<const WidgetConfiguration*, host::Refusal> pushedActivity(
    const std::vector<WidgetConfiguration>& widgets, const std::string& kind) {
  for (const auto& widget : widgets) {
    if (widget.activity() && (kind.empty() || widget.kind() == kind)) return &widget;
  }
  if (kind.empty()) return host::refused("the bundle has no Live Activity", "kind");
  auto found = host::activityOfKind(widgets, kind);
  return Failure{found ? host::Refusal{kind + " is not a Live Activity", "kind"} : found.error()};
}

host::CommandOutcome runValidate(const WidgetConfiguration& widget, const PushOptions& options) {
  auto text = readPayload(options.files.front());
  if (!text) return Failure{text.error()};
  auto verdict = validateActivityPush(widget, *text, {options.topic, options.pushType});
  if (!verdict) return Failure{verdict.error()};
  std::cout << activityPushVerdictText(*verdict);
  return verdict->accepted() && !verdict->hasProblem() ? kExitOk : kExitFailure;
}

host::CommandOutcome writeMoment(const ui::LayoutResult& layout, const ActivityMoment& moment,
                                 const std::string& path, double scale) {
  if (std::filesystem::path(path).extension() != ".json") {
    if (auto written = writeDrawing(layout, path, scale); !written) return Failure{written.error()};
    return kExitOk;
  }
  std::ofstream out(path, std::ios::binary);
  out << activityMomentLayoutText(layout, moment);
  out.close();  // a full disk shows only when the buffer goes out
  if (!out) return host::refused("cannot write \"" + path + "\"", "out", kExitFailure);
  return kExitOk;
}

host::CommandOutcome runReplay(const WidgetConfiguration& widget, const PushOptions& options) {
  std::vector<std::string> payloads;
  for (const auto& file : options.files) {
    auto text = readPayload(file);
    if (!text) return Failure{text.error()};
    payloads.push_back(std::move(*text));
  }
  std::vector<Date> instants;
  for (const auto& text : options.instants) {
    auto instant = instantFromText(text);
    if (!instant) return Failure{instant.error()};
    instants.push_back(*instant);
  }
  std::vector<Date> arrivals;
  for (const auto& text : options.arrivals) {
    auto arrival = instantFromText(text, "arrival");
    if (!arrival) return Failure{arrival.error()};
    arrivals.push_back(*arrival);
  }
  const bool draws = !options.drawing.out.empty();
  if (draws && instants.size() != 1)
    return host::refused("--out draws one moment: give exactly one --at", "at");
  const std::string extension = std::filesystem::path(options.drawing.out).extension().string();
  if (draws && extension != ".json" && !host::drawingFormatOf(options.drawing.out))
    return host::refused("--out \"" + options.drawing.out + "\" must end in .png, .svg, .pdf or .json",
                         "out");
  auto sequence = replayActivityPushes(widget, payloads, arrivals);
  if (!sequence) return Failure{sequence.error()};
  std::cout << activityReplayText(*sequence, instants);
  if (!draws) return kExitOk;
  const ActivityMoment moment = sequence->replay.at(instants.front());
  auto drawn = drawActivityMoment(widget, moment, options.drawing);
  if (!drawn) return Failure{drawn.error()};
  if (!*drawn) {
    host::sayLine(nothingShownNote(moment));
    return kExitOk;
  }
  auto target = host::drawTargetFor(options.drawing);  // already checked by drawActivityMoment
  if (!target) return Failure{target.error()};
  return writeMoment(**drawn, moment, options.drawing.out, target->scale);
}

host::CommandOutcome runActivityPush(const std::vector<WidgetConfiguration>& widgets) {
  const PushOptions& options = pushOptions();
  auto widget = pushedActivity(widgets, options.kind);
  if (!widget) return Failure{widget.error()};
  return options.validate->parsed() ? runValidate(**widget, options) : runReplay(**widget, options);
}

void addPushOptions(CLI::App& command) {
  PushOptions& options = pushOptions();
  command.require_subcommand(1);
  command.add_option(
      "--kind", options.kind,
      "The Live Activity's attributes type (default: the bundle's, FinishLessonActivityAttributes)");
  CLI::App* validate =
      command.add_subcommand("validate",
                             "Checks one payload as the phone would; prints the verdict as JSON "
                             "(exit 0 accepted, 1 dropped or a problem, 2 not a payload)");
  validate->fallthrough();
  validate->add_option("file", options.files, "The payload's JSON file, or - for standard input")
      ->required()
      ->expected(1);
  validate->add_option("--topic", options.topic, "The request's apns-topic header, checked when given");
  validate->add_option("--push-type", options.pushType,
                       "The request's apns-push-type header, checked when given");
  options.validate = validate;

  CLI::App* replay = command.add_subcommand(
      "replay",
      "Applies payloads in the order given as the phone would; prints the state at each --at as JSON");
  replay->fallthrough();
  replay->add_option("files", options.files, "The payloads' JSON files, in the order they arrive")
      ->required();
  replay->add_option("--at", options.instants, "An instant: ISO 8601 or seconds since 1970 (repeatable)")
      ->required();
  replay->add_option("--arrival", options.arrivals,
                     "A payload's arrival, in order: the first --arrival is payload 1's (ISO 8601 or "
                     "seconds since 1970; repeatable). Without one a payload arrives at its timestamp when "
                     "that is a plausible send time (2001 to the year 5000), else 1 s after the one before");
  host::RenderOptions& drawing = options.drawing;
  replay->add_option("--out", drawing.out,
                     "Draws the one --at moment: .png, .svg, .pdf, or .json (layout dump)");
  replay->add_option("--presentation", drawing.presentation,
                     "lock-screen (default), expanded, compact-leading, compact-trailing or minimal");
  replay->add_option("--device", drawing.device, "Device profile (default: the first)");
  replay->add_option("--scale", drawing.scale, "Pixels per point of PNG output (default: the device's)");
  replay->add_option("--os-version", drawing.systemVersion, "System version drawn for (default 17.0)")
      ->check(host::notEmpty());
  replay->add_option("--resources", drawing.resources, "Bundle folder with Assets/, Fonts/, strings/");
  addAppearanceOption(*replay, drawing.appearance);
}

}  // namespace

void addActivityPushCommand() {
  host::addHostCommand({"activity-push", "Live Activity push payloads: validate one, or replay a sequence",
                        runActivityPush, addPushOptions});
}

}  // namespace platform::host_drawing
