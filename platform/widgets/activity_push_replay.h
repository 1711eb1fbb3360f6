#pragma once

// A sequence of Live Activity pushes applied as the phone applies them, and what the phone shows at any
// instant. Each payload is taken to arrive at its timestamp, but never before the one given before it: the
// order given is the order of arrival.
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

// What became of one payload once the whole sequence has arrived.
struct ActivityPushOutcome {
  std::string outcome;  // "applied", "ignored" or "dropped"
  std::string reason;   // why it was ignored or dropped
  std::optional<Date> arrivedAt;
};

class ActivityPushReplay {
 public:
  // The verdicts of the payloads in the order they arrive; dropped ones change nothing.
  explicit ActivityPushReplay(const std::vector<ActivityPushVerdict>& payloads);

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
  void end(Step step, Date at, std::optional<Date> dismissalDate);

  std::vector<Step> steps_;
  Date lastTimestamp_;  // of the last payload applied
  std::vector<ActivityPushOutcome> outcomes_;
};

// {"moments": [{"at", "state", "isStale", "contentState", "setBy", "endedAt", "dismissedAt"}], "payloads":
// [{"index", "event", "outcome", "reason", "arrivedAt"}]}: instants as ISO 8601 in the device's zone,
// payloads counted from 1 in the order given.
Json activityReplayJson(const ActivityPushReplay& replay, const std::vector<ActivityPushVerdict>& payloads,
                        const std::vector<Date>& instants);

}  // namespace platform::widgets
