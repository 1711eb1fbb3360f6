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

// A timestamp as the phone reads it: ISO 8601, or seconds since 1970 when it lies beyond what ISO 8601
// writes.
std::string stampText(Date timestamp) {
  if (!shadowsLaterUpdates(timestamp)) return isoText(timestamp);
  const auto seconds = static_cast<long long>(timestamp.timeIntervalSince1970());
  return std::to_string(seconds) + " seconds since 1970, beyond the year 5000";
}

std::string payloadName(std::size_t index) { return "payload " + std::to_string(index + 1); }

std::string implausibleNote(const ActivityPushVerdict& verdict) {
  return "its timestamp (" +
         std::to_string(static_cast<long long>(verdict.push->timestamp.timeIntervalSince1970())) +
         ") is not a plausible send time";
}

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

std::vector<std::optional<ActivityPushArrival>> activityPushArrivals(
    const std::vector<ActivityPushVerdict>& payloads, const std::vector<std::optional<Date>>& given) {
  std::vector<std::optional<ActivityPushArrival>> arrivals(payloads.size());
  std::optional<std::size_t> previous;  // the last payload with an arrival
  std::vector<std::size_t> leading;     // implied ones before the first with a time
  for (std::size_t k = 0; k < payloads.size(); ++k) {
    const ActivityPushVerdict& verdict = payloads[k];
    const Date before = previous ? arrivals[*previous]->at : Date();
    if (k < given.size() && given[k]) {
      // A time given before the arrival of the one before (that one at its timestamp) cannot be: payloads
      // arrive in the order given.
      arrivals[k] =
          previous && before > *given[k]
              ? ActivityPushArrival{before, "with " + payloadName(*previous) +
                                                ": the time given is earlier, and payloads arrive in "
                                                "the order given"}
              : ActivityPushArrival{*given[k], "given"};
    } else if (!verdict.push) {
      continue;
    } else if (isPlausibleSendTime(verdict.push->timestamp)) {
      const Date stamped = verdict.push->timestamp;
      arrivals[k] = previous && before > stamped
                        ? ActivityPushArrival{before, "with " + payloadName(*previous) +
                                                          ": its timestamp is earlier, and payloads arrive "
                                                          "in the order given"}
                        : ActivityPushArrival{stamped, "at its timestamp"};
    } else if (previous) {
      arrivals[k] =
          ActivityPushArrival{before.addingTimeInterval(kImpliedArrivalGapSeconds),
                              "right after " + payloadName(*previous) + ": " + implausibleNote(verdict)};
    } else {
      leading.push_back(k);
      continue;
    }
    if (!previous && !leading.empty()) {
      // The implied ones before the first payload with a time arrive just before it, a gap apart.
      for (std::size_t j = 0; j < leading.size(); ++j) {
        const double gaps = static_cast<double>(leading.size() - j) * kImpliedArrivalGapSeconds;
        arrivals[leading[j]] = ActivityPushArrival{
            arrivals[k]->at.addingTimeInterval(-gaps),
            "right before " + payloadName(k) + ": " + implausibleNote(payloads[leading[j]])};
      }
    }
    previous = k;
  }
  if (!previous) {
    // No payload has a time: they arrive from the device's current time on (--now).
    for (std::size_t j = 0; j < leading.size(); ++j) {
      arrivals[leading[j]] = ActivityPushArrival{
          Date::now().addingTimeInterval(static_cast<double>(j) * kImpliedArrivalGapSeconds),
          "from the device's current time on: " + implausibleNote(payloads[leading[j]])};
    }
  }
  return arrivals;
}

ActivityPushReplay::ActivityPushReplay(const std::vector<ActivityPushVerdict>& payloads,
                                       const std::vector<std::optional<Date>>& given) {
  const auto arrivals = activityPushArrivals(payloads, given);
  for (std::size_t index = 0; index < payloads.size(); ++index) {
    const ActivityPushVerdict& verdict = payloads[index];
    const std::optional<ActivityPushArrival>& arrival = arrivals[index];
    if (!verdict.push) {
      const ActivityPushProblem* problem = verdict.firstDrop();
      outcomes_.push_back({"dropped", problem ? problem->key + ": " + problem->reason : "",
                           arrival ? std::optional(arrival->at) : std::nullopt, arrival ? arrival->how : ""});
      continue;
    }
    endAtTheLimitBefore(arrival->at);
    outcomes_.push_back({"applied", "", arrival->at, arrival->how});
    apply(*verdict.push, index, arrival->at);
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
    takeTimestamp(push, index);
    return;
  }
  if (steps_.empty()) return ignore("no activity has started");
  Step step = steps_.back();
  if (step.endedAt) return ignore("the activity ended at " + isoText(*step.endedAt));
  // Stamped the same second as the last one applied is not older: applied.
  if (push.event == ActivityPushEvent::update && push.timestamp < lastTimestamp_) {
    return ignore("its timestamp (" + stampText(push.timestamp) + ") is older than that of " +
                  payloadName(lastTimestampBy_) + ", the last applied (" + stampText(lastTimestamp_) + ")");
  }
  step.from = arrival;
  if (push.timestamp >= lastTimestamp_) takeTimestamp(push, index);
  if (push.contentStateJson) {
    step.state = push.state;
    step.contentStateJson = push.contentStateJson;
    step.setBy = index;
    step.staleDate = push.staleDate;
  }
  if (push.event == ActivityPushEvent::end) return end(std::move(step), arrival, push.dismissalDate);
  steps_.push_back(std::move(step));
}

void ActivityPushReplay::takeTimestamp(const ActivityPush& push, std::size_t index) {
  lastTimestamp_ = push.timestamp;
  lastTimestampBy_ = index;
  if (shadowsLaterUpdates(push.timestamp) && push.event != ActivityPushEvent::end) {
    outcomes_.back().reason =
        "its timestamp, read as seconds since 1970, lies beyond the year 5000 (a count of milliseconds?): "
        "every later update stamped in seconds is older and ignored";
  }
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
    if (!outcome.arrival.empty()) entry["arrival"] = outcome.arrival;
    if (!outcome.reason.empty()) entry["reason"] = outcome.reason;
    outcomes.push_back(std::move(entry));
  }
  return {{"moments", moments}, {"payloads", outcomes}};
}

}  // namespace platform::widgets
