#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/date.h"
#include "platform/ui/environment.h"
#include "platform/ui/layout_node.h"
#include "platform/ui/view.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget.h"

namespace platform::widgets {

// Where and how the home screen shows a widget: the device (size of each family, content margins), the
// family, the display scale, the running system's version and the appearance (StandBy among them).
struct WidgetPresentation {
  WidgetFamily family = WidgetFamily::systemSmall;
  DeviceProfile device = defaultDeviceProfile();
  double displayScale = defaultDeviceProfile().scale;
  ui::OperatingSystemVersion systemVersion;
  // None: the framework's Pango measurer; layout tests put fixed metrics here.
  std::shared_ptr<ui::TextMeasurer> textMeasurer;
  ui::Appearance appearance;
};

// The entry the home screen shows at `now`: the last one dated at or before it, the first when all are later;
// none for an empty timeline.
std::optional<AnyEntry> entryInEffect(const AnyTimeline& timeline, Date now);

// The environment the home screen gives a widget's content: family, display scale, system version, what the
// appearance says (colour scheme, rendering mode, container background), and the device's locale and
// default fonts (left unset, so the framework's defaults apply).
ui::EnvironmentValues widgetEnvironment(const WidgetPresentation& presentation);

// The content margins the system adds around a widget's content: the device's standard margin on every edge
// from system 17 on, none before.
double widgetContentMargin(const WidgetPresentation& presentation);

// Lays out a widget's content as the home screen does: the family's size in points, the content inside the
// margins, a container background across the whole widget; drawn as the appearance says
// (appearance_rendering.h), StandBy's magnification included in the result's size.
ui::LayoutResult layoutWidgetContent(const ui::View& content, const WidgetPresentation& presentation);

// The content the configuration's routine builds for `entry`, laid out as above; none when the configuration
// has no content routine.
std::optional<ui::LayoutResult> layoutWidget(const WidgetConfiguration& widget, const AnyEntry& entry,
                                             const WidgetPresentation& presentation);

}  // namespace platform::widgets
