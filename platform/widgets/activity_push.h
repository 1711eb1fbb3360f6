#pragma once

// Live Activity updates by push (APNs push type `liveactivity`): what the phone makes of one payload on its
// own, before any activity's state comes into it (activity_push_replay.h does that). The rules are the
// platform's documented ones plus what others measured on devices (platform-notes, section 12).

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/json.h"  // holds JSON values
#include "platform/foundation/result.h"
#include "platform/widgets/activity_configuration.h"

namespace platform::widgets {

// A file or body longer than this is not read as a payload at all: it could never be one.
inline constexpr std::size_t kMaxActivityPushFileBytes = 64 * 1024;
// An ended activity stays on the lock screen this long unless its dismissal date is sooner.
inline constexpr double kMaxDismissalDelaySeconds = 4 * 3600;
// Measured by others, not documented: the system ends an activity 8 hours after it started and removes it
// from the lock screen 12 hours after it started.
inline constexpr double kMaxActiveSeconds = 8 * 3600;
inline constexpr double kMaxOnScreenSeconds = 12 * 3600;

enum class ActivityPushEvent { start, update, end };
std::string_view eventName(ActivityPushEvent event);

// What a finding means on the phone: the payload is dropped; it is accepted but does not do what it says
// (its timestamp shadows later updates, its alert cannot be shown); or a warning about something the phone
// accepts or passes over.
enum class ActivityPushEffect { dropped, problem, warning };
std::string_view effectName(ActivityPushEffect effect);

// One finding. `key` names the place: "aps.content-state", "payload", "apns-topic", ...
struct ActivityPushProblem {
  std::string key;
  std::string reason;
  ActivityPushEffect effect = ActivityPushEffect::warning;

  bool drops() const { return effect == ActivityPushEffect::dropped; }
};

// The timestamp rules. The phone reads `timestamp` as seconds since 1970 whatever it looks like, and uses it
// only to order a push against those applied before; a push takes effect when it arrives.
// A send time a server could have stamped: from 2001 on and before the year 5138 (before 2001 it looks
// counted from 2001, the platform's reference date; after 5138, in milliseconds).
bool isPlausibleSendTime(Date timestamp);
// An update stamped so far ahead (a millisecond count read as seconds) that, once applied, every later update
// stamped in seconds is older and ignored.
bool shadowsLaterUpdates(Date timestamp);

// What an accepted payload does, as the replay applies it. Dates are instants (seconds since 1970 on the
// wire).
struct ActivityPush {
  ActivityPushEvent event = ActivityPushEvent::update;
  Date timestamp;
  std::optional<Json> contentStateJson;  // as sent; absent only on an end, which keeps the state shown
  std::any state;                        // decoded, when sent
  std::any attributes;                   // a start's, decoded
  std::optional<Date> staleDate;
  std::optional<Date> dismissalDate;
  std::optional<double> relevanceScore;
};

// The phone's verdict on one payload: the push when it is accepted, and every finding in order.
struct ActivityPushVerdict {
  std::optional<ActivityPushEvent> event;  // when the payload names a known one
  std::optional<ActivityPush> push;
  std::vector<ActivityPushProblem> problems;

  bool accepted() const { return push.has_value(); }
  // Accepted, but with a finding whose effect is a problem.
  bool hasProblem() const;
  // The first finding that drops the payload; none for an accepted one.
  const ActivityPushProblem* firstDrop() const;
};

// The request's headers, when known: `apns-topic` and `apns-push-type`.
struct ActivityPushHeaders {
  std::optional<std::string> topic;
  std::optional<std::string> pushType;
};

// Checks `text` as the phone would for the activity `activity` whose attributes type is named
// `attributesType`. Text that is not a JSON object with an "aps" object is not a payload: the line says why.
Result<ActivityPushVerdict, std::string> checkActivityPush(std::string_view text,
                                                           const ActivityDescription& activity,
                                                           std::string_view attributesType,
                                                           const ActivityPushHeaders& headers = {});

// {"verdict": "accepted" | "dropped", "event", "problems": [{"key", "effect": "dropped" | "problem" |
// "warning", "reason"}]}.
Json activityPushVerdictJson(const ActivityPushVerdict& verdict);

}  // namespace platform::widgets
