#pragma once

// How the system draws a presentation in each appearance (platform/ui/appearance.h): the rendering mode and
// its colours, the backdrop, StandBy's magnification, and which Live Activity forms StandBy shows. Rules the
// platform does not publish are inferred; platform/ui/README.md ("Appearances") says which.

#include "platform/ui/appearance.h"
#include "platform/ui/layout_node.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/device_profile.h"

namespace platform::widgets {

// StandBy by day or by night.
bool isStandBy(const ui::Appearance& appearance);

// How many times its home-screen size StandBy draws a small widget on `device`: two side by side on the
// landscape screen, as large as its height and width allow with the device's content margin around each.
double standByMagnification(const DeviceProfile& device);

// How the home screen (or StandBy) draws a widget in `appearance` on `device`.
ui::PresentationRendering widgetRendering(const ui::Appearance& appearance, const DeviceProfile& device);

// Whether StandBy shows a Live Activity's `presentation`: the lock-screen view (magnified) and, for the
// island, the minimal form.
bool standByShows(ActivityPresentation presentation);
// How a Live Activity's `presentation` is drawn in `appearance`: the island always as itself in the dark,
// the lock screen magnified 2× in StandBy; at night both in red.
ui::PresentationRendering activityRendering(const ui::Appearance& appearance,
                                            ActivityPresentation presentation);

}  // namespace platform::widgets
