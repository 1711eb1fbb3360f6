#include "platform/widgets/activity_push.h"

#include <algorithm>
#include <array>

#include "platform/foundation/json.h"

namespace platform::widgets {
namespace {

// The keys of "aps" the phone reads for a Live Activity; any other is passed over.
constexpr std::array<std::string_view, 9> kApsKeys = {"timestamp",  "event",           "content-state",
                                                      "stale-date", "dismissal-date",  "relevance-score",
                                                      "alert",      "attributes-type", "attributes"};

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
    problems_.push_back({std::move(key), std::move(reason), true});
  }
  void warn(std::string key, std::string reason) {
    problems_.push_back({std::move(key), std::move(reason), false});
  }
  bool dropped() const {
    return std::any_of(problems_.begin(), problems_.end(), [](const auto& p) { return p.drops; });
  }
  std::vector<ActivityPushProblem> take() { return std::move(problems_); }

  // A date in seconds since 1970; a value that is not a number drops the payload, one that looks counted in
  // another unit is a warning.
  std::optional<Date> date(const Json& aps, const char* name) {
    const std::string key = std::string("aps.") + name;
    auto found = aps.find(name);
    if (found == aps.end()) return std::nullopt;
    const auto seconds = jsonNumber(*found);
    if (!seconds) {
      drop(key, "expected a number of seconds since 1970, found " + shortForm(*found));
      return std::nullopt;
    }
    if (*seconds < kReferenceDateIn1970Seconds) {
      warn(key, "reads as a date before 2001: it looks counted in seconds since 2001, not since 1970");
    } else if (*seconds > kMillisecondsThreshold) {
      warn(key, "reads as a date after the year 5000: it looks counted in milliseconds, not seconds");
    }
    return Date::unixTimestamp(*seconds);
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
  if (encoded > kMaxActivityPushBytes) {
    check.drop("aps.content-state", "encodes to " + std::to_string(encoded) + " bytes, more than the " +
                                        std::to_string(kMaxActivityPushBytes) +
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
    const bool startOnly = key == "attributes-type" || key == "attributes";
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

const ActivityPushProblem* ActivityPushVerdict::firstDrop() const {
  auto found = std::find_if(problems.begin(), problems.end(), [](const auto& p) { return p.drops; });
  return found == problems.end() ? nullptr : &*found;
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
  if (text.size() > kMaxActivityPushBytes) {
    check.drop("payload", std::to_string(text.size()) + " bytes, more than the " +
                              std::to_string(kMaxActivityPushBytes) + " APNs carries");
  }
  ActivityPushVerdict verdict;
  ActivityPush push;
  verdict.event = eventOf(*aps, check);
  if (!aps->contains("timestamp")) check.drop("aps.timestamp", "required key is missing");
  if (auto timestamp = check.date(*aps, "timestamp")) push.timestamp = *timestamp;
  push.staleDate = check.date(*aps, "stale-date");
  push.dismissalDate = check.date(*aps, "dismissal-date");
  if (verdict.event) {
    push.event = *verdict.event;
    checkContentState(*aps, activity, push.event, push, check);
    if (push.event == ActivityPushEvent::start) checkStart(*aps, activity, attributesType, push, check);
    checkOptionalKeys(*json, *aps, push.event, push, check);
  }
  if (!check.dropped()) verdict.push = std::move(push);
  verdict.problems = check.take();
  return verdict;
}

Json activityPushVerdictJson(const ActivityPushVerdict& verdict) {
  Json problems = Json::array();
  for (const auto& problem : verdict.problems) {
    problems.push_back({{"key", problem.key},
                        {"effect", problem.drops ? "dropped" : "warning"},
                        {"reason", problem.reason}});
  }
  Json out = {{"verdict", verdict.accepted() ? "accepted" : "dropped"}, {"problems", problems}};
  out["event"] = verdict.event ? Json(eventName(*verdict.event)) : Json();
  return out;
}

}  // namespace platform::widgets
