#include "platform/host/drawing.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/unicode.h"
#include "platform/ui/bundle.h"
#include "platform/ui/font_presence.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/transition.h"
#include "platform/widgets/appearance_rendering.h"
#include "platform/widgets/widget_renderer.h"

namespace platform::host {
namespace {

using namespace widgets;

// "17", "16.4" or "17.0.1": one to three dot-separated whole numbers.
std::optional<ui::OperatingSystemVersion> parseSystemVersion(std::string_view text) {
  int parts[3] = {0, 0, 0};
  std::size_t count = 0;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  while (count < 3) {
    auto [next, error] = std::from_chars(cursor, end, parts[count]);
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

// The longest animation in a laid-out tree: how long a transition between two evaluations lasts.
double longestAnimation(const ui::LayoutNode& node) {
  double longest = node.animation ? node.animation->animation.duration : 0;
  for (const auto& child : node.children) longest = std::max(longest, longestAnimation(child));
  return longest;
}

// "en, ar,zh-Hant-TW": each a language ICU knows, at most a phone's worth of them.
Result<std::vector<std::string>, std::string> languageList(const std::string& text) {
  constexpr std::size_t kMaxLanguages = 32;
  std::vector<std::string> out = commaSeparated(text);
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k].empty() || !isKnownLocale(out[k]))
      return Failure{"--languages \"" + text + "\": \"" + out[k] +
                     "\" is not a language such as en, ar or zh-Hant"};
    if (k + 1 > kMaxLanguages) return Failure{"--languages names more than 32 languages"};
  }
  return out;
}

}  // namespace

std::vector<std::string> commaSeparated(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    out.push_back(std::move(item));
    start = end + 1;
  }
  return out;
}

Result<DeviceSettings, Refusal> deviceSettingsFor(const DeviceInputs& inputs, DeviceSettings base) {
  if (!inputs.timeZone.empty()) {
    if (!isKnownTimeZone(inputs.timeZone))
      return refused("unknown time zone \"" + inputs.timeZone + "\"", "time-zone");
    base.timeZoneId = inputs.timeZone;
  } else if (!base.timeZoneId) {
    // No zone asked for: the device's own, which a TZ naming no zone cannot give.
    if (auto checked = checkTimeZoneSetting(); !checked) return refused(checked.error(), "time-zone");
  }
  if (!inputs.locale.empty()) {
    if (!isKnownLocale(inputs.locale)) return refused("unknown locale \"" + inputs.locale + "\"", "locale");
    base.localeId = inputs.locale;
    // A new locale without languages: its own language is the one preferred (as LANG's is by default).
    if (inputs.languages.empty()) base.languages.clear();
  }
  if (!inputs.languages.empty()) {
    auto languages = languageList(inputs.languages);
    if (!languages) return refused(languages.error(), "languages");
    base.languages = std::move(*languages);
  }
  if (!inputs.now.empty()) {
    // Read in the zone just chosen: a local time without an offset means local to the device.
    const ScopedDeviceSettings zone(base);
    auto now = parseISO8601(inputs.now, currentTimeZoneId());
    if (!now) return refused("--now \"" + inputs.now + "\" is not an ISO 8601 date and time", "now");
    base.fixedNow = *now;
  }
  return base;
}

std::optional<DrawingFormat> drawingFormatNamed(std::string_view name) {
  if (name == "png") return DrawingFormat::png;
  if (name == "svg") return DrawingFormat::svg;
  if (name == "pdf") return DrawingFormat::pdf;
  return std::nullopt;
}

std::optional<DrawingFormat> drawingFormatOf(const std::filesystem::path& path) {
  const std::string extension = asciiLowercase(path.extension().string());
  if (extension.empty()) return std::nullopt;
  return drawingFormatNamed(std::string_view(extension).substr(1));
}

std::string_view mediaTypeOf(DrawingFormat format) {
  switch (format) {
    case DrawingFormat::png:
      return "image/png";
    case DrawingFormat::svg:
      return "image/svg+xml";
    case DrawingFormat::pdf:
      break;
  }
  return "application/pdf";
}

Result<DrawTarget, Refusal> drawTargetFor(const RenderOptions& options) {
  DrawTarget target{defaultDeviceProfile(), defaultDeviceProfile().scale, {}, {}};
  if (!options.device.empty()) {
    auto profile = deviceProfileNamed(options.device);
    if (!profile)
      return refused("unknown device \"" + options.device + "\" (known: " + profileNames() + ")", "device");
    target.device = *profile;
    target.scale = profile->scale;
  }
  if (options.scale) {
    // Beyond 8× a widget is tens of megapixels: a typing error, not a display. Below 0.1× the small widget
    // is under 20 pixels wide and text has no pixel left to draw on (a scale of 1e-300 made no picture at
    // all).
    if (!(*options.scale >= 0.1 && *options.scale <= 8)) {
      char given[32];
      std::snprintf(given, sizeof given, "%g", *options.scale);
      return refused(std::string("--scale must be from 0.1 to 8, not ") + given, "scale");
    }
    target.scale = *options.scale;
  }
  if (!options.systemVersion.empty()) {
    auto version = parseSystemVersion(options.systemVersion);
    if (!version)
      return refused("--os-version \"" + options.systemVersion + "\" is not a version such as 16.4 or 17.0",
                     "os-version");
    target.systemVersion = *version;
  }
  if (!options.appearance.empty()) {
    auto appearance = ui::appearanceNamed(options.appearance);
    if (!appearance) {
      return refused(
          "--appearance \"" + options.appearance + "\" is not one of " + std::string(ui::appearanceNames()),
          "appearance");
    }
    target.appearance = *appearance;
  }
  // An appearance names its system when none is given, and a system that never had it is a mistake, not a
  // picture.
  const std::optional<ui::OperatingSystemVersion>& firstWith = ui::traitsOf(target.appearance).firstSystem;
  if (firstWith && options.systemVersion.empty()) {
    target.systemVersion = std::max(target.systemVersion, *firstWith);
  } else if (firstWith && target.systemVersion < *firstWith) {
    return refused("--appearance " + options.appearance + " needs system " + versionText(*firstWith) +
                       " or later, not " + options.systemVersion,
                   "appearance");
  }
  if (!options.resources.empty()) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.resources, error)) {
      return refused("--resources \"" + options.resources + "\" is not a folder", "resources");
    }
    ui::Bundle::setMainBundlePath(options.resources);
  }
  const auto bundle = ui::Bundle::main();
  if (const auto& catalogue = bundle->checkCatalogue(); !catalogue)
    return refused(catalogue.error(), "resources");
  // A missing bundle or font draws another picture with nothing to say so: a fault of the installation.
  if (auto fonts = ui::checkFontsForDrawing(); !fonts)
    return refused("cannot draw: " + fonts.error(), "resources", kExitSoftware);
  // The running localization's entries are read now, so that a fault in them is refused, not drawn.
  if (auto loaded = bundle->loadLocalization(currentLocalization()); !loaded)
    return refused(loaded.error(), "resources");
  return target;
}

Result<std::map<std::string, DefaultsValue>, Refusal> storedValuesFromJson(const Json& body) {
  std::map<std::string, DefaultsValue> values;
  if (auto streak = body.find("current_streak"); streak != body.end()) {
    auto number = jsonInt64(*streak);
    if (!number) return refused("current_streak must be an integer", "current_streak");
    values["current_streak"] = *number;
  }
  if (auto days = body.find("completed_streaks"); days != body.end()) {
    if (!days->is_array()) return refused("completed_streaks must be an array", "completed_streaks");
    values["completed_streaks"] = dataFromString(days->dump());
  }
  return values;
}

Result<Json, Refusal> providerAnswer(const std::vector<WidgetConfiguration>& widgets, const std::string& kind,
                                     std::string_view request) {
  const WidgetConfiguration* widget = widgetOfKind(widgets, kind);
  if (!widget) return refused("unknown widget kind \"" + kind + "\" (see widget-host list)", "kind");
  if (widget->activity()) {
    return refused(
        widget->kind() + " is a Live Activity and has no " + std::string(request) + " (use render or layout)",
        "kind");
  }
  TimelineProviderContext context;
  Json out{{"kind", widget->kind()}};
  if (request == "placeholder") {
    out["entries"] = Json::array({entryJson(*widget, widget->placeholder(context))});
  } else if (request == "snapshot") {
    auto entry = widget->snapshot(context);
    if (!entry)
      return refused("the provider of " + widget->kind() + " did not complete the snapshot", "kind",
                     kExitFailure);
    out["entries"] = Json::array({entryJson(*widget, *entry)});
  } else {
    auto timeline = widget->timeline(context);
    if (!timeline)
      return refused("the provider of " + widget->kind() + " did not complete the timeline", "kind",
                     kExitFailure);
    out["entries"] = Json::array();
    for (const auto& entry : timeline->entries) out["entries"].push_back(entryJson(*widget, entry));
    out["reloadPolicy"] = policyJson(timeline->policy);
  }
  return out;
}

Result<WidgetDrawing, Refusal> drawWidget(const WidgetConfiguration& widget, const RenderOptions& options,
                                          const DrawTarget& target) {
  if (widget.families().empty()) return refused(widget.kind() + " offers no family", "family");
  WidgetFamily family = widget.families().front();
  if (!options.family.empty()) {
    auto named = familyFromName(options.family);
    if (!named)
      return refused("unknown family \"" + options.family + "\" (the flag takes " + familySpellings() + ")",
                     "family");
    if (std::find(widget.families().begin(), widget.families().end(), *named) == widget.families().end()) {
      return refused(widget.kind() + " does not offer the family \"" + options.family + "\" (it offers " +
                         familyList(widget) + ")",
                     "family");
    }
    family = *named;
  }
  if (auto shown = checkShown(target.appearance, family,
                              options.family.empty() ? familyName(family) : std::string_view(options.family));
      !shown)
    return refused(shown.error(), "family");
  auto timeline = widget.timeline(TimelineProviderContext{family, false});
  if (!timeline)
    return refused("the provider of " + widget.kind() + " did not complete the timeline", "kind",
                   kExitFailure);
  auto entry = entryInEffect(*timeline, Date::now());
  if (!entry) return refused("the timeline of " + widget.kind() + " holds no entry", "kind", kExitFailure);
  const WidgetPresentation presentation{family,  target.device,    target.scale, target.systemVersion,
                                        nullptr, target.appearance};
  auto result = layoutWidget(widget, *entry, presentation);
  if (!result) return refused(widget.kind() + " has no view to draw", "kind", kExitFailure);
  Json about = {{"kind", widget.kind()},
                {"family", familyName(family)},
                {"device", target.device.name},
                {"scale", target.scale},
                {"systemVersion", versionText(target.systemVersion)},
                {"contentMargin", widgetContentMargin(presentation)},
                {"entryDate", formatISO8601(entry->date, currentTimeZoneId())}};
  return WidgetDrawing{std::move(*result), std::move(about)};
}

Json widgetLayoutJson(const WidgetDrawing& drawing) {
  Json out = drawing.about;
  out.update(ui::layoutDump(drawing.layout));
  return out;
}

Result<const ActivityDescription*, Refusal> activityOfKind(const std::vector<WidgetConfiguration>& widgets,
                                                           const std::string& kind) {
  const WidgetConfiguration* widget = widgetOfKind(widgets, kind);
  if (!widget) return refused("unknown widget kind \"" + kind + "\" (see widget-host list)", "kind");
  if (!widget->activity()) return refused(kind + " is not a Live Activity", "kind");
  return widget->activity().get();
}

Result<ActivityPresentation, Refusal> activityPresentationFor(const RenderOptions& options) {
  auto presentation = presentationFromName(options.presentation);
  if (!presentation) {
    return refused("unknown presentation \"" + options.presentation +
                       "\" (lock-screen, expanded, compact-leading, compact-trailing or minimal)",
                   "presentation");
  }
  return *presentation;
}

ui::EnvironmentValues activityEnvironment(const DrawTarget& target) {
  ui::EnvironmentValues environment;
  environment.displayScale = target.scale;
  environment.systemVersion = target.systemVersion;
  return environment;
}

Result<std::any, std::string> decodeActivityValue(const ActivityDecoder& decode, const Json& json) {
  ActivityDecoded decoded = decode(json);
  if (!decoded) return Failure{decoded.error()};
  return std::move(decoded).value();
}

Result<ui::LayoutResult, Refusal> drawActivity(const ActivityDescription& activity,
                                               const std::any& attributes, const std::any& state,
                                               ActivityPresentation presentation, const DrawTarget& target,
                                               bool isStale) {
  // Checked before laying out, so the refusal names the presentation rather than the device.
  if (auto shown = checkShown(target.appearance, presentation); !shown)
    return refused(shown.error(), "presentation");
  auto laidOut =
      layoutActivityPresentation(activity, activity.makeContext(attributes, state, isStale), presentation,
                                 target.device.activity, activityEnvironment(target), target.appearance);
  if (!laidOut) return refused(target.device.name + ": " + laidOut.error(), "device");
  return std::move(laidOut).value();
}

Result<ui::LayoutResult, Refusal> drawCompactIsland(const ActivityDescription& activity,
                                                    const std::any& attributes, const std::any& state,
                                                    const DrawTarget& target) {
  auto laidOut = layoutCompactIsland(activity, activity.makeContext(attributes, state, false),
                                     target.device.activity, activityEnvironment(target), target.appearance);
  if (!laidOut) return refused(target.device.name + ": " + laidOut.error(), "device");
  return std::move(laidOut).value();
}

Result<std::vector<ui::LayoutResult>, Refusal> transitionFrames(
    const ActivityDescription& activity, const std::any& attributes, const std::any& previousState,
    const ui::LayoutResult& current, ActivityPresentation presentation, const DrawTarget& target, int count) {
  auto previous = drawActivity(activity, attributes, previousState, presentation, target);
  if (!previous) return Failure{previous.error()};
  const int frames = std::max(1, count);
  const double duration = longestAnimation(current.root);
  std::vector<ui::LayoutResult> out;
  out.reserve(static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) {
    // Frame 0 is the moment of the change, the last one the end of the longest animation.
    const double elapsed = frames == 1 ? duration : duration * k / (frames - 1);
    out.push_back(ui::transitionFrame(*previous, current, elapsed));
  }
  return out;
}

}  // namespace platform::host
