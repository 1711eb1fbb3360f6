#pragma once

// The activity host's drawing side: where the platform would put each presentation of a Live Activity on a
// device, and the laid-out result for it.
//
// Placement model (the platform publishes the sizes, not the inner geometry; see device_profile.h):
// - Lock screen: the profile's lock-screen width; the height is the content's own height for that width
//   (proposed unspecified), clamped to 84..160. The content draws its own background; overflow past 160 is
//   cut, as the platform does.
// - Expanded island: the profile's expanded width on a black island with 44-point corners and the keyline.
//   Content margins are 20 points on the leading, trailing and bottom edges (the platform's standard margin);
//   the top row starts at the island's top edge, level with the camera cut-out. The top row is
//   `cameraHeight` high at least: `leading` sits left of the camera (from the margin to the camera's edge),
//   `trailing` right of it; taller content there wraps below the camera row. `center` sits directly under the
//   camera, as wide as the camera. `bottom` spans the width between the margins below the lowest of those.
//   Each region takes its content's own height for its width; several regions at one position stack
//   vertically, higher priority first. The island's height is the total, clamped to 84..160.
// - Compact leading and compact trailing: the profile's compact sizes; minimal: the profile's minimal size
//   (its smallest width). Each is a black capsule with the keyline, its content centred in it.
// - The compact island as the phone shows it is one capsule: compact leading, the camera's width, compact
//   trailing, each side's content centred in its own part.
// - The island's link (widget URL) becomes the result's link on every island form; the lock screen has none.

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.h"
#include "platform/ui/environment.h"
#include "platform/ui/layout_node.h"
#include "platform/widgets/activity_configuration.h"
#include "platform/widgets/device_profile.h"

namespace platform::widgets {

// The five ways the platform shows a Live Activity.
enum class ActivityPresentation { lockScreen, expanded, compactLeading, compactTrailing, minimal };

// "lock-screen", "expanded", "compact-leading", "compact-trailing", "minimal".
std::string_view presentationName(ActivityPresentation presentation);
std::optional<ActivityPresentation> presentationFromName(std::string_view name);
// All five, lock screen first.
const std::vector<ActivityPresentation>& allActivityPresentations();

// The content margin of the expanded island on its leading, trailing and bottom edges.
inline constexpr double kExpandedContentMargin = 20;
// The corner radius of the expanded island.
inline constexpr double kExpandedCornerRadius = 44;

// A laid-out presentation, or the line that says why there is none (an island form on a phone without one).
using ActivityPresentationLayout = Result<ui::LayoutResult, std::string>;

// Evaluates the presentation's builder with `context` and lays it out as the platform would place it on
// `geometry` (the model above), with `environment` (display scale, locale, fonts) in force, in
// `appearance`: the island forms in the dark whatever it is, the lock screen in its colour scheme; StandBy
// shows only the lock screen and the minimal form (appearance_rendering.h).
ActivityPresentationLayout layoutActivityPresentation(const ActivityDescription& activity,
                                                      const std::any& context,
                                                      ActivityPresentation presentation,
                                                      const ActivityGeometry& geometry,
                                                      const ui::EnvironmentValues& environment,
                                                      const ui::Appearance& appearance = {});

// The compact island whole (the model above): one capsule around the camera; the same line as
// `layoutActivityPresentation` on a phone without an island.
ActivityPresentationLayout layoutCompactIsland(const ActivityDescription& activity, const std::any& context,
                                               const ActivityGeometry& geometry,
                                               const ui::EnvironmentValues& environment,
                                               const ui::Appearance& appearance = {});

}  // namespace platform::widgets
