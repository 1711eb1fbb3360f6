#include "platform/widgets/activity_push_replay.h"

#include <algorithm>
#include <limits>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"
#include "platform/foundation/json.h"

namespace platform::widgets {
namespace {

std::string isoText(Date date) { return formatISO8601(date, currentTimeZoneId()); }

Json optionalDate(const std::optional<Date>& date) { return date ? Json(isoText(*date)) : Json(); }

}  // namespace

std::string_view phaseName(ActivityPhase phase) {
  switch (phase) {
    case ActivityPhase::none:
      return "none";
    case ActivityPhase::active:
      return "active";
    case ActivityPhase::stale:
      return "stale";
    case ActivityPhase::ended:
      return "ended";
    case ActivityPhase::dismissed:
      break;
  }
  return "dismissed";
}

ActivityPushReplay::ActivityPushReplay(const std::vector<ActivityPushVerdict>& payloads) {
  std::optional<Date> lastArrival;
  for (std::size_t index = 0; index < payloads.size(); ++index) {
    const ActivityPushVerdict& verdict = payloads[index];
    if (!verdict.push) {
      const ActivityPushProblem* problem = verdict.firstDrop();
      outcomes_.push_back({"dropped", problem ? problem->key + ": " + problem->reason : "", std::nullopt});
      continue;
    }
    const Date arrival =
        lastArrival ? std::max(*lastArrival, verdict.push->timestamp) : verdict.push->timestamp;
    lastArrival = arrival;
    endAtTheLimitBefore(arrival);
    outcomes_.push_back({"applied", "", arrival});
    apply(*verdict.push, index, arrival);
  }
  // An activity no push ended still ends at the limit.
  endAtTheLimitBefore(Date(std::numeric_limits<double>::infinity()));
}

void ActivityPushReplay::apply(const ActivityPush& push, std::size_t index, Date arrival) {
  ActivityPushOutcome& outcome = outcomes_.back();
  const auto ignore = [&](std::string reason) {
    outcome.outcome = "ignored";
    outcome.reason = std::move(reason);
  };
  if (push.event == ActivityPushEvent::start) {
    // Once the running activity has ended, the replay follows the new one.
    if (!steps_.empty() && !steps_.back().endedAt) {
      return ignore(
          "an activity is running; another start begins a second activity, which this replay does not "
          "follow");
    }
    Step step;
    step.from = step.startedAt = arrival;
    step.attributes = push.attributes;
    step.state = push.state;
    step.contentStateJson = push.contentStateJson;
    step.setBy = index;
    step.staleDate = push.staleDate;
    steps_.push_back(std::move(step));
    lastTimestamp_ = push.timestamp;
    return;
  }
  if (steps_.empty()) return ignore("no activity has started");
  Step step = steps_.back();
  if (step.endedAt) return ignore("the activity ended at " + isoText(*step.endedAt));
  if (push.event == ActivityPushEvent::update && push.timestamp < lastTimestamp_) {
    return ignore("its timestamp is older than that of the last payload applied (" + isoText(lastTimestamp_) +
                  ")");
  }
  step.from = arrival;
  lastTimestamp_ = std::max(lastTimestamp_, push.timestamp);
  if (push.contentStateJson) {
    step.state = push.state;
    step.contentStateJson = push.contentStateJson;
    step.setBy = index;
    step.staleDate = push.staleDate;
  }
  if (push.event == ActivityPushEvent::end) return end(std::move(step), arrival, push.dismissalDate);
  steps_.push_back(std::move(step));
}

void ActivityPushReplay::endAtTheLimitBefore(Date arrival) {
  if (steps_.empty() || steps_.back().endedAt) return;
  const Date limit = steps_.back().startedAt.addingTimeInterval(kMaxActiveSeconds);
  if (arrival >= limit) end(steps_.back(), limit, std::nullopt);
}

void ActivityPushReplay::end(Step step, Date at, std::optional<Date> dismissalDate) {
  const Date latest = at.addingTimeInterval(kMaxDismissalDelaySeconds);
  Date removal = latest;
  if (dismissalDate) removal = *dismissalDate <= at ? at : std::min(*dismissalDate, latest);
  step.from = at;
  step.endedAt = at;
  step.dismissedAt = std::min(removal, step.startedAt.addingTimeInterval(kMaxOnScreenSeconds));
  steps_.push_back(std::move(step));
}

ActivityMoment ActivityPushReplay::at(Date instant) const {
  ActivityMoment moment;
  moment.at = instant;
  auto after = std::upper_bound(steps_.begin(), steps_.end(), instant,
                                [](Date date, const Step& step) { return date < step.from; });
  if (after == steps_.begin()) return moment;
  const Step& step = *(after - 1);
  moment.endedAt = step.endedAt;
  moment.dismissedAt = step.dismissedAt;
  if (step.dismissedAt && instant >= *step.dismissedAt) {
    moment.phase = ActivityPhase::dismissed;
    return moment;
  }
  moment.attributes = step.attributes;
  moment.state = step.state;
  moment.contentStateJson = step.contentStateJson;
  moment.setBy = step.setBy;
  moment.isStale = step.staleDate && instant >= *step.staleDate;
  moment.phase = step.endedAt     ? ActivityPhase::ended
                 : moment.isStale ? ActivityPhase::stale
                                  : ActivityPhase::active;
  return moment;
}

Json activityReplayJson(const ActivityPushReplay& replay, const std::vector<ActivityPushVerdict>& payloads,
                        const std::vector<Date>& instants) {
  Json moments = Json::array();
  for (Date instant : instants) {
    const ActivityMoment moment = replay.at(instant);
    moments.push_back({{"at", isoText(instant)},
                       {"state", phaseName(moment.phase)},
                       {"isStale", moment.isStale},
                       {"contentState", moment.contentStateJson ? *moment.contentStateJson : Json()},
                       {"setBy", moment.setBy ? Json(*moment.setBy + 1) : Json()},
                       {"endedAt", optionalDate(moment.endedAt)},
                       {"dismissedAt", optionalDate(moment.dismissedAt)}});
  }
  Json outcomes = Json::array();
  for (std::size_t k = 0; k < payloads.size(); ++k) {
    const ActivityPushOutcome& outcome = replay.outcomes()[k];
    const auto& event = payloads[k].event;
    Json entry = {{"index", k + 1},
                  {"event", event ? Json(eventName(*event)) : Json()},
                  {"outcome", outcome.outcome},
                  {"arrivedAt", optionalDate(outcome.arrivedAt)}};
    if (!outcome.reason.empty()) entry["reason"] = outcome.reason;
    outcomes.push_back(std::move(entry));
  }
  return {{"moments", moments}, {"payloads", outcomes}};
}

}  // namespace platform::widgets
