#pragma once

// A sequence of Live Activity pushes applied as the phone applies them, and what the phone shows at any
// instant. A push takes effect when it arrives; its timestamp only orders it against those applied before.
// The order given is the order of arrival, and each payload arrives at a time of its own: the one given for
// it (never before the one before it); else its timestamp when that is a plausible send time
// (isPlausibleSendTime), but never before the one before it; else one second after the one before (or,
// leading the sequence, one second per payload before the first that has a time; with none at all, from the
// device's current time on).
//
// The phone's rules (platform-notes, section 12): a start begins the activity; an update older than the last
// one applied is ignored, and so is an update or end after the end; an end is accepted with a past timestamp
// and may leave the content state as it is. A start while an activity runs begins a second one, which the
// replay does not follow; a start after the end begins the activity followed from then on. An ended activity
// stays on the lock screen up to 4 hours: until its dismissal date when that is sooner, and not at all when
// the date is at or before the end. From its stale date on the activity is stale. The system ends an
// activity 8 hours after it started and removes it 12 hours after it started, whatever the pushes say.

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/json.h"  // holds JSON values
#include "platform/widgets/activity_push.h"

namespace platform::widgets {

enum class ActivityPhase { none, active, stale, ended, dismissed };
std::string_view phaseName(ActivityPhase phase);

// What the phone shows at one instant.
struct ActivityMoment {
  Date at;
  ActivityPhase phase = ActivityPhase::none;
  bool isStale = false;
  // While shown (active, stale, ended): the attributes, the content state, its JSON as sent and the index of
  // the payload that set it.
  std::any attributes;
  std::any state;
  std::optional<Json> contentStateJson;
  std::optional<std::size_t> setBy;
  std::optional<Date> endedAt;
  std::optional<Date> dismissedAt;

  bool shown() const {
    return phase == ActivityPhase::active || phase == ActivityPhase::stale || phase == ActivityPhase::ended;
  }
};

// Apart between payloads whose arrival is implied, and before the first one with a time.
inline constexpr double kImpliedArrivalGapSeconds = 1;

// What became of one payload once the whole sequence has arrived.
struct ActivityPushOutcome {
  std::string outcome;  // "applied", "ignored" or "dropped"
  std::string reason;   // why it was ignored or dropped, or what an applied one does to those after it
  std::optional<Date> arrivedAt;
  std::string arrival;  // how its arrival time was chosen
};

// When a payload arrives and how that was chosen, by the rules above.
struct ActivityPushArrival {
  Date at;
  std::string how;
};
// The arrivals of the accepted payloads and of those `given` a time (none for the others). `given` holds a
// time for each payload, or none; it may be shorter than `payloads`.
std::vector<std::optional<ActivityPushArrival>> activityPushArrivals(
    const std::vector<ActivityPushVerdict>& payloads, const std::vector<std::optional<Date>>& given);

class ActivityPushReplay {
 public:
  // The verdicts of the payloads in the order they arrive, and the arrival times given (see
  // activityPushArrivals); dropped ones change nothing.
  explicit ActivityPushReplay(const std::vector<ActivityPushVerdict>& payloads,
                              const std::vector<std::optional<Date>>& arrivals = {});

  ActivityMoment at(Date instant) const;
  const std::vector<ActivityPushOutcome>& outcomes() const { return outcomes_; }

 private:
  // The activity as it stands from `from` on, until the next step.
  struct Step {
    Date from;
    std::any attributes, state;
    std::optional<Json> contentStateJson;
    std::size_t setBy = 0;
    Date startedAt;
    std::optional<Date> staleDate, endedAt, dismissedAt;
  };
  void apply(const ActivityPush& push, std::size_t index, Date arrival);
  void endAtTheLimitBefore(Date arrival);
  // Makes the push's timestamp the one later updates are ordered against.
  void takeTimestamp(const ActivityPush& push, std::size_t index);
  void end(Step step, Date at, std::optional<Date> dismissalDate);

  std::vector<Step> steps_;
  Date lastTimestamp_;  // of the last payload applied
  std::size_t lastTimestampBy_ = 0;
  std::vector<ActivityPushOutcome> outcomes_;
};

// {"moments": [{"at", "state", "isStale", "contentState", "setBy", "endedAt", "dismissedAt"}], "payloads":
// [{"index", "event", "outcome", "reason", "arrivedAt", "arrival"}]}: instants as ISO 8601 in the device's
// zone, payloads counted from 1 in the order given.
Json activityReplayJson(const ActivityPushReplay& replay, const std::vector<ActivityPushVerdict>& payloads,
                        const std::vector<Date>& instants);

}  // namespace platform::widgets
