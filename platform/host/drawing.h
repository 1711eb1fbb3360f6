#pragma once

// From inputs to a picture: the one path that the command line and the render service both take, so that
// the same inputs give the same bytes. Nothing here prints; a refusal carries the line the caller shows.

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/result.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host/refusal.h"
#include "platform/host/render_options.h"
#include "platform/ui/environment.h"
#include "platform/ui/layout.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/widget.h"

namespace platform::host {

// "a, b,c" as its items, spaces around each trimmed; an empty text is one empty item.
std::vector<std::string> commaSeparated(const std::string& text);

// The device's clock, zone, locale and preferred languages as the command line and the service name them
// (`--now`, `--time-zone`, `--locale`, `--languages` "en,ar,..."); an empty text keeps what `base` holds.
struct DeviceInputs {
  std::string now, timeZone, locale, languages;
};
// `base` with the inputs applied; `now` is read in the zone given, else in the device's current zone.
Result<DeviceSettings, Refusal> deviceSettingsFor(const DeviceInputs& inputs, DeviceSettings base);

// The shared store's values a widget is drawn with, as a render request's body carries them: "current_streak"
// an integer, "completed_streaks" the array the store keeps as data. Absent keys read as absent, as in the
// store; the refusal's key is the JSON key at fault.
Result<std::map<std::string, DefaultsValue>, Refusal> storedValuesFromJson(const Json& body);

enum class DrawingFormat { png, svg, pdf };
// "png", "svg" or "pdf".
std::optional<DrawingFormat> drawingFormatNamed(std::string_view name);
// By the path's extension, in any case.
std::optional<DrawingFormat> drawingFormatOf(const std::filesystem::path& path);
std::string_view mediaTypeOf(DrawingFormat format);

// The device, scale, system version and appearance the options name, checked (a tinted home screen needs
// system 18, StandBy 17, and without a version the appearance's first system is drawn for); the options'
// bundle folder becomes the main bundle (refused when its string catalogue cannot be read).
Result<DrawTarget, Refusal> drawTargetFor(const RenderOptions& options);

// The answer of a widget's provider to `request` ("timeline", "snapshot" or "placeholder") as the host
// prints it: kind, entries and, for a timeline, the reload policy.
Result<Json, Refusal> providerAnswer(const std::vector<widgets::WidgetConfiguration>& widgets,
                                     const std::string& kind, std::string_view request);

// A home-screen widget laid out for the entry in effect at the device's now, and the facts the layout command
// prints beside the dump (kind, family, device, scale, ...).
struct WidgetDrawing {
  ui::LayoutResult layout;
  Json about;
};
Result<WidgetDrawing, Refusal> drawWidget(const widgets::WidgetConfiguration& widget,
                                          const RenderOptions& options, const DrawTarget& target);
// The layout command's output for a widget: the facts above and the layout dump.
Json widgetLayoutJson(const WidgetDrawing& drawing);

// The Live Activity of `kind` among the widgets; a refusal for an unknown kind or a static widget.
Result<const widgets::ActivityDescription*, Refusal> activityOfKind(
    const std::vector<widgets::WidgetConfiguration>& widgets, const std::string& kind);
// The presentation the options name.
Result<widgets::ActivityPresentation, Refusal> activityPresentationFor(const RenderOptions& options);
// The environment a Live Activity is drawn with for the target: display scale and system version (what the
// appearance says is added per presentation by the activity renderer).
ui::EnvironmentValues activityEnvironment(const DrawTarget& target);

// Decodes the attributes or a content state of an activity from JSON; the error is the decoder's line.
using ActivityDecoder = std::function<widgets::ActivityDecoded(const Json&)>;
Result<std::any, std::string> decodeActivityValue(const ActivityDecoder& decode, const Json& json);

// One presentation of an activity for decoded attributes and state, laid out on the target's device;
// `isStale` reaches the views through their context.
Result<ui::LayoutResult, Refusal> drawActivity(const widgets::ActivityDescription& activity,
                                               const std::any& attributes, const std::any& state,
                                               widgets::ActivityPresentation presentation,
                                               const DrawTarget& target, bool isStale = false);
// The compact island whole, one pill around the camera (widgets::layoutCompactIsland), on the target's
// device.
Result<ui::LayoutResult, Refusal> drawCompactIsland(const widgets::ActivityDescription& activity,
                                                    const std::any& attributes, const std::any& state,
                                                    const DrawTarget& target);
// The `count` frames of the change from `previousState` to the drawn `current`: the first at the change,
// the last at the end of the longest animation.
Result<std::vector<ui::LayoutResult>, Refusal> transitionFrames(const widgets::ActivityDescription& activity,
                                                                const std::any& attributes,
                                                                const std::any& previousState,
                                                                const ui::LayoutResult& current,
                                                                widgets::ActivityPresentation presentation,
                                                                const DrawTarget& target, int count);

}  // namespace platform::host
