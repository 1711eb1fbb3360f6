#pragma once

// Live Activity pushes, from inputs to an answer: the steps `widget-host activity-push` and the render
// service's push routes both take, so that the same inputs give the same bytes. Nothing here prints.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/json_fwd.h"
#include "platform/foundation/result.h"
#include "platform/host/drawing.h"
#include "platform/ui/layout.h"
#include "platform/widgets/activity_push.h"
#include "platform/widgets/activity_push_replay.h"
#include "platform/widgets/widget.h"

namespace platform::host_drawing {

// The verdict on one payload for the activity `widget`; a refusal (status 2) for text that is not a payload.
Result<widgets::ActivityPushVerdict, host::Refusal> validateActivityPush(
    const widgets::WidgetConfiguration& widget, std::string_view text,
    const widgets::ActivityPushHeaders& headers);
// The verdict as printed: indented JSON and a newline.
std::string activityPushVerdictText(const widgets::ActivityPushVerdict& verdict);

// A sequence replayed, with each payload's verdict.
struct ActivityPushSequence {
  std::vector<widgets::ActivityPushVerdict> verdicts;
  widgets::ActivityPushReplay replay;
};
// Checks and replays `payloads` in order, payload k arriving at `arrivals[k]` when given (the first ones; the
// rest by the replay's rules); a refusal naming the payload (counted from 1) that is not one, and for more
// arrivals than payloads or one before the arrival given before it.
Result<ActivityPushSequence, host::Refusal> replayActivityPushes(const widgets::WidgetConfiguration& widget,
                                                                 const std::vector<std::string>& payloads,
                                                                 const std::vector<Date>& arrivals = {});
// The replay's answer for `instants` as printed: indented JSON and a newline.
std::string activityReplayText(const ActivityPushSequence& sequence, const std::vector<Date>& instants);

// An instant as `--at` and `--arrival` (`option`) take it: seconds since 1970 (a plain number) or ISO 8601,
// read in the device's zone when it has no offset.
Result<Date, host::Refusal> instantFromText(std::string_view text, std::string_view option = "at");

// The presentation of the activity at `moment`; none when nothing is shown then (no activity yet, or
// dismissed).
Result<std::optional<ui::LayoutResult>, host::Refusal> drawActivityMoment(
    const widgets::WidgetConfiguration& widget, const widgets::ActivityMoment& moment,
    const host::RenderOptions& options);
// The layout dump of a drawn moment with `isStale` beside the frames, as printed.
std::string activityMomentLayoutText(const ui::LayoutResult& layout, const widgets::ActivityMoment& moment);
// The note for a moment with nothing shown.
std::string nothingShownNote(const widgets::ActivityMoment& moment);

}  // namespace platform::host_drawing
