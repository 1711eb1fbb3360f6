#include "platform/widgets/activity_push.h"

#include <algorithm>
#include <array>

#include "platform/foundation/apns_limits.h"
#include "platform/foundation/json.h"

namespace platform::widgets {
namespace {

// The keys of "aps" the platform documents for a Live Activity; any other is passed over. The last four are
// a start's only: "input-push-token" (1: the started activity gets a push token for its updates) and
// "input-push-channel" (the broadcast channel it listens to) came with iOS 18.
constexpr std::array<std::string_view, 11> kApsKeys = {
    "timestamp",         "event", "content-state",   "stale-date", "dismissal-date",
    "relevance-score",   "alert", "attributes-type", "attributes", "input-push-token",
    "input-push-channel"};
constexpr std::array<std::string_view, 4> kStartOnlyKeys = {"attributes-type", "attributes",
                                                            "input-push-token", "input-push-channel"};
// The members of "alert" on a Live Activity push.
constexpr std::array<std::string_view, 3> kAlertKeys = {"title", "body", "sound"};

// Seconds since 1970 of 2001-01-01: a date before it is most likely counted from 2001, the platform's own
// reference date, which a date inside a content state uses.
constexpr double kReferenceDateIn1970Seconds = Date::kUnixEpochOffset;
// Seconds since 1970 of the year 5138: a date beyond it is most likely in milliseconds.
constexpr double kMillisecondsThreshold = 1e11;
// The scale the platform's examples rank activities on; nothing documents a bound.
constexpr double kMaxRelevanceScore = 100;
constexpr std::string_view kPushType = "liveactivity";
constexpr std::string_view kTopicSuffix = ".push-type.liveactivity";

class Checker {
 public:
  void drop(std::string key, std::string reason) {
    problems_.push_back({std::move(key), std::move(reason), ActivityPushEffect::dropped});
  }
  void problem(std::string key, std::string reason) {
    problems_.push_back({std::move(key), std::move(reason), ActivityPushEffect::problem});
  }
  void warn(std::string key, std::string reason) {
    problems_.push_back({std::move(key), std::move(reason), ActivityPushEffect::warning});
  }
  bool dropped() const {
    return std::any_of(problems_.begin(), problems_.end(), [](const auto& p) { return p.drops(); });
  }
  std::vector<ActivityPushProblem> take() { return std::move(problems_); }

  // A date in seconds since 1970; a value that is not a number drops the payload, one that looks counted in
  // another unit is a warning, or a problem when `shadows` (a start's or an update's timestamp) and it lies
  // so far ahead that it shadows later updates.
  std::optional<Date> date(const Json& aps, const char* name, bool shadows = false) {
    const std::string key = std::string("aps.") + name;
    auto found = aps.find(name);
    if (found == aps.end()) return std::nullopt;
    const auto seconds = jsonNumber(*found);
    if (!seconds) {
      drop(key, "expected a number of seconds since 1970, found " + shortForm(*found));
      return std::nullopt;
    }
    const Date read = Date::unixTimestamp(*seconds);
    if (*seconds < kReferenceDateIn1970Seconds) {
      warn(key, "reads as a date before 2001: it looks counted in seconds since 2001, not since 1970");
    } else if (shadowsLaterUpdates(read) && shadows) {
      problem(key,
              "reads as a date after the year 5000: it looks counted in milliseconds, but the phone reads "
              "seconds, so once it is applied every later update stamped in seconds is older and ignored");
    } else if (shadowsLaterUpdates(read)) {
      warn(key, "reads as a date after the year 5000: it looks counted in milliseconds, not seconds");
    }
    return read;
  }

  static std::string shortForm(const Json& value) {
    constexpr std::size_t kLimit = 40;
    std::string text = value.dump(-1, ' ', /*ensure_ascii=*/true);
    return text.size() > kLimit ? text.substr(0, kLimit) + "..." : text;
  }

 private:
  std::vector<ActivityPushProblem> problems_;
};

void checkHeaders(const ActivityPushHeaders& headers, Checker& check) {
  if (headers.pushType && *headers.pushType != kPushType) {
    check.drop("apns-push-type", "must be \"liveactivity\" for a Live Activity, not \"" + *headers.pushType +
                                     "\": APNs refuses the request");
  }
  if (headers.topic) {
    const std::string& topic = *headers.topic;
    const bool fits = topic.size() > kTopicSuffix.size() && topic.ends_with(kTopicSuffix);
    if (!fits) {
      check.drop("apns-topic", "must be the app's bundle id followed by \".push-type.liveactivity\", not \"" +
                                   topic + "\": APNs refuses the request");
    }
  }
}

std::optional<ActivityPushEvent> eventOf(const Json& aps, Checker& check) {
  auto found = aps.find("event");
  if (found == aps.end()) {
    check.drop("aps.event", "required key is missing (start, update or end)");
    return std::nullopt;
  }
  for (ActivityPushEvent event :
       {ActivityPushEvent::start, ActivityPushEvent::update, ActivityPushEvent::end}) {
    if (found->is_string() && found->get<std::string>() == eventName(event)) return event;
  }
  check.drop("aps.event", "expected start, update or end, found " + Checker::shortForm(*found));
  return std::nullopt;
}

void checkContentState(const Json& aps, const ActivityDescription& activity, ActivityPushEvent event,
                       ActivityPush& push, Checker& check) {
  auto found = aps.find("content-state");
  if (found == aps.end()) {
    // An end may leave the last content state in place.
    if (event != ActivityPushEvent::end) check.drop("aps.content-state", "required key is missing");
    return;
  }
  const std::size_t encoded = found->dump().size();
  if (encoded > kMaxActivityDataBytes) {
    check.drop("aps.content-state", "encodes to " + std::to_string(encoded) + " bytes, more than the " +
                                        std::to_string(kMaxActivityDataBytes) +
                                        " an activity's state may take");
    return;
  }
  auto decoded = activity.decodeState(*found);
  if (!decoded) {
    check.drop("aps.content-state", "does not decode: " + decoded.error());
    return;
  }
  push.contentStateJson = *found;
  push.state = std::move(decoded).value();
}

void checkStart(const Json& aps, const ActivityDescription& activity, std::string_view attributesType,
                ActivityPush& push, Checker& check) {
  auto type = aps.find("attributes-type");
  if (type == aps.end()) {
    check.drop("aps.attributes-type",
               "a start must name the attributes type, \"" + std::string(attributesType) + "\"");
  } else if (!type->is_string() || type->get<std::string>() != attributesType) {
    check.drop("aps.attributes-type", "expected \"" + std::string(attributesType) + "\", found " +
                                          Checker::shortForm(*type) + ": no activity of that type exists");
  }
  auto attributes = aps.find("attributes");
  if (attributes == aps.end()) {
    check.drop("aps.attributes", "a start must carry the activity's attributes");
  } else if (auto decoded = activity.decodeAttributes(*attributes); !decoded) {
    check.drop("aps.attributes", "does not decode: " + decoded.error());
  } else {
    push.attributes = std::move(decoded).value();
  }
  if (!aps.contains("alert")) {
    check.warn("aps.alert",
               "a start without an alert: the platform's documentation asks for one, and devices are "
               "reported to drop such a start");
  }
  if (auto token = aps.find("input-push-token"); token != aps.end() && jsonInt64(*token) != 1)
    check.warn("aps.input-push-token", "expected 1, found " + Checker::shortForm(*token) + ": no push token");
  if (auto channel = aps.find("input-push-channel"); channel != aps.end() && !channel->is_string()) {
    check.warn("aps.input-push-channel",
               "expected the channel's id as a text, found " + Checker::shortForm(*channel));
  }
}

// A title or body: a text, or a localized text {"loc-key": text, "loc-args": [text...]}.
bool isAlertText(const Json& value) {
  if (value.is_string()) return true;
  if (!value.is_object()) return false;
  auto key = value.find("loc-key");
  if (key == value.end() || !key->is_string()) return false;
  auto args = value.find("loc-args");
  if (args == value.end()) return true;
  return args->is_array() &&
         std::all_of(args->begin(), args->end(), [](const Json& arg) { return arg.is_string(); });
}

// The alert the phone shows with the push: a dictionary with a title and a body, and optionally a sound.
// An alert of another shape is a problem: the payload is accepted but shows no alert.
void checkAlert(const Json& aps, ActivityPushEvent event, Checker& check) {
  auto alert = aps.find("alert");
  if (alert == aps.end()) return;
  const std::string dropNote =
      event == ActivityPushEvent::start ? ", and devices are reported to drop a start without one" : "";
  if (!alert->is_object()) {
    check.problem("aps.alert", "expected a dictionary with \"title\" and \"body\", found " +
                                   Checker::shortForm(*alert) + ": the phone shows no alert" + dropNote);
    return;
  }
  for (const char* member : {"title", "body"}) {
    const std::string key = std::string("aps.alert.") + member;
    auto found = alert->find(member);
    if (found == alert->end()) {
      check.problem(key, "required key is missing: the phone shows no alert" + dropNote);
    } else if (!isAlertText(*found)) {
      check.problem(key, "expected a text or {\"loc-key\": text, \"loc-args\": [text]}, found " +
                             Checker::shortForm(*found));
    }
  }
  if (auto sound = alert->find("sound"); sound != alert->end() && !sound->is_string()) {
    check.problem("aps.alert.sound",
                  "expected the name of a sound file or \"default\", found " + Checker::shortForm(*sound));
  }
  for (const auto& [key, value] : alert->items()) {
    if (std::find(kAlertKeys.begin(), kAlertKeys.end(), key) == kAlertKeys.end())
      check.warn("aps.alert." + key, "ignored: not a key a Live Activity's alert reads");
  }
}

void checkOptionalKeys(const Json& root, const Json& aps, ActivityPushEvent event, ActivityPush& push,
                       Checker& check) {
  if (auto score = aps.find("relevance-score"); score != aps.end()) {
    const auto value = jsonNumber(*score);
    if (!value) {
      check.drop("aps.relevance-score", "expected a number, found " + Checker::shortForm(*score));
    } else {
      if (*value < 0 || *value > kMaxRelevanceScore)
        check.warn("aps.relevance-score", "outside 0 to 100, the scale activities are ranked on");
      push.relevanceScore = *value;
    }
  }
  if (push.staleDate && push.staleDate <= push.timestamp)
    check.warn("aps.stale-date", "at or before the timestamp: the activity shows as stale at once");
  if (push.dismissalDate && event != ActivityPushEvent::end) {
    check.warn("aps.dismissal-date", "ignored: only an end has a dismissal date");
  } else if (push.dismissalDate &&
             *push.dismissalDate > push.timestamp.addingTimeInterval(kMaxDismissalDelaySeconds)) {
    check.warn("aps.dismissal-date",
               "more than 4 hours after the end: the activity leaves the lock screen 4 hours after it ends");
  }
  for (const auto& [key, value] : aps.items()) {
    const bool known = std::find(kApsKeys.begin(), kApsKeys.end(), key) != kApsKeys.end();
    const bool startOnly =
        std::find(kStartOnlyKeys.begin(), kStartOnlyKeys.end(), key) != kStartOnlyKeys.end();
    if (!known) check.warn("aps." + key, "ignored: not a key a Live Activity reads");
    if (startOnly && event != ActivityPushEvent::start)
      check.warn("aps." + key, "ignored: only a start reads it");
  }
  for (const auto& [key, value] : root.items()) {
    if (key != "aps") check.warn(key, "ignored: a Live Activity reads only \"aps\"");
  }
}

}  // namespace

std::string_view eventName(ActivityPushEvent event) {
  switch (event) {
    case ActivityPushEvent::start:
      return "start";
    case ActivityPushEvent::update:
      return "update";
    case ActivityPushEvent::end:
      break;
  }
  return "end";
}

std::string_view effectName(ActivityPushEffect effect) {
  switch (effect) {
    case ActivityPushEffect::dropped:
      return "dropped";
    case ActivityPushEffect::problem:
      return "problem";
    case ActivityPushEffect::warning:
      break;
  }
  return "warning";
}

bool isPlausibleSendTime(Date timestamp) {
  const double seconds = timestamp.timeIntervalSince1970();
  return seconds >= kReferenceDateIn1970Seconds && seconds <= kMillisecondsThreshold;
}

bool shadowsLaterUpdates(Date timestamp) {
  return timestamp.timeIntervalSince1970() > kMillisecondsThreshold;
}

const ActivityPushProblem* ActivityPushVerdict::firstDrop() const {
  auto found = std::find_if(problems.begin(), problems.end(), [](const auto& p) { return p.drops(); });
  return found == problems.end() ? nullptr : &*found;
}

bool ActivityPushVerdict::hasProblem() const {
  return std::any_of(problems.begin(), problems.end(),
                     [](const auto& p) { return p.effect == ActivityPushEffect::problem; });
}

Result<ActivityPushVerdict, std::string> checkActivityPush(std::string_view text,
                                                           const ActivityDescription& activity,
                                                           std::string_view attributesType,
                                                           const ActivityPushHeaders& headers) {
  auto json = parseJson(text);
  if (!json) return Failure{"not a payload: " + json.error()};
  if (!json->is_object()) return Failure{std::string("not a payload: a payload is a JSON object")};
  auto aps = json->find("aps");
  if (aps == json->end() || !aps->is_object())
    return Failure{std::string("not a payload: it has no \"aps\" object")};

  Checker check;
  checkHeaders(headers, check);
  if (text.size() > kApnsMaxPayloadBytes) {
    check.drop("payload", std::to_string(text.size()) + " bytes, more than the " +
                              std::to_string(kApnsMaxPayloadBytes) + " APNs carries");
  }
  ActivityPushVerdict verdict;
  ActivityPush push;
  verdict.event = eventOf(*aps, check);
  if (!aps->contains("timestamp")) check.drop("aps.timestamp", "required key is missing");
  // An end is taken whatever its timestamp, so only a start's or an update's can shadow later ones.
  const bool shadows = verdict.event != ActivityPushEvent::end;
  if (auto timestamp = check.date(*aps, "timestamp", shadows)) push.timestamp = *timestamp;
  push.staleDate = check.date(*aps, "stale-date");
  push.dismissalDate = check.date(*aps, "dismissal-date");
  if (verdict.event) {
    push.event = *verdict.event;
    checkContentState(*aps, activity, push.event, push, check);
    if (push.event == ActivityPushEvent::start) checkStart(*aps, activity, attributesType, push, check);
    checkAlert(*aps, push.event, check);
    checkOptionalKeys(*json, *aps, push.event, push, check);
  }
  if (!check.dropped()) verdict.push = std::move(push);
  verdict.problems = check.take();
  return verdict;
}

Json activityPushVerdictJson(const ActivityPushVerdict& verdict) {
  Json problems = Json::array();
  for (const auto& problem : verdict.problems) {
    problems.push_back(
        {{"key", problem.key}, {"effect", effectName(problem.effect)}, {"reason", problem.reason}});
  }
  Json out = {{"verdict", verdict.accepted() ? "accepted" : "dropped"}, {"problems", problems}};
  out["event"] = verdict.event ? Json(eventName(*verdict.event)) : Json();
  return out;
}

}  // namespace platform::widgets
