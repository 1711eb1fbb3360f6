#pragma once

// How the system draws a presentation in each appearance (platform/ui/appearance.h, one row of traits per
// appearance): the rendering mode and its colours, the backdrop, StandBy's magnification, and which widget
// families and Live Activity forms StandBy shows. Rules the platform does not publish are inferred;
// platform/ui/README.md ("Appearances") says which.

#include <string>
#include <string_view>

#include "platform/foundation/result.h"
#include "platform/ui/appearance.h"
#include "platform/ui/layout_node.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/device_profile.h"
#include "platform/widgets/widget_family.h"

namespace platform::widgets {

// StandBy by day or by night.
bool isStandBy(const ui::Appearance& appearance);

// Whether `appearance` shows a widget of `family`, else the line that says why, naming the family as
// `spelled` (as it was asked for). StandBy shows small widgets only.
Result<void, std::string> checkShown(const ui::Appearance& appearance, WidgetFamily family,
                                     std::string_view spelled);
// Whether `appearance` shows a Live Activity's `presentation`, else the line that says why. StandBy shows
// the lock-screen view (magnified) and, of the island, the minimal form.
Result<void, std::string> checkShown(const ui::Appearance& appearance, ActivityPresentation presentation);

// How many times its home-screen size StandBy draws a small widget on `device`: two side by side on the
// landscape screen, as large as its height and width allow with the device's content margin around each.
double standByMagnification(const DeviceProfile& device);

// How the home screen (or StandBy) draws a widget in `appearance` on `device`.
ui::PresentationRendering widgetRendering(const ui::Appearance& appearance, const DeviceProfile& device);

// How a Live Activity's `presentation` is drawn in `appearance`: the island always as itself in the dark,
// the lock screen magnified 2× in StandBy; at night both in red.
ui::PresentationRendering activityRendering(const ui::Appearance& appearance,
                                            ActivityPresentation presentation);

}  // namespace platform::widgets
