// Live Activity pushes for the lesson activity: which payloads the phone drops or accepts, and a replayed
// sequence across the stale, end, dismissal and time-limit boundaries.
#include "platform/widgets/activity_push.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "lesson_activity/finish_lesson_activity_live_activity.h"
#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/widgets/activity_push_replay.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace lesson_activity {
namespace {

using platform::Date;
using platform::Json;
using namespace platform::widgets;

constexpr double kStart = 1765731600;  // 2025-12-14T17:00:00Z, the demo sequence's start
const std::string kAttributes =
    R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":3})";

const ActivityDescription& lessonActivity() {
  static const auto widget = FinishLessonActivityLiveActivity().body();
  return *widget.activity();
}

// A payload with `aps` members given as JSON text.
std::string payload(const std::string& apsMembers, const std::string& outside = "") {
  return R"({"aps":{)" + apsMembers + "}" + outside + "}";
}
std::string at(double seconds) { return std::to_string(static_cast<long long>(seconds)); }
std::string start(double time, const std::string& more = "", bool alert = true) {
  return payload(R"("event":"start","timestamp":)" + at(time) +
                 R"(,"content-state":{"progress":0.1},"attributes-type":"FinishLessonActivityAttributes",)" +
                 (alert ? R"("alert":{"title":"t","body":"b"},)" : "") + R"("attributes":)" + kAttributes +
                 more);
}
std::string update(double time, double progress, const std::string& more = "") {
  return payload(R"("event":"update","timestamp":)" + at(time) + R"(,"content-state":{"progress":)" +
                 std::to_string(progress) + "}" + more);
}
std::string end(double time, const std::string& more = "") {
  return payload(R"("event":"end","timestamp":)" + at(time) + more);
}

ActivityPushVerdict check(const std::string& text, const ActivityPushHeaders& headers = {}) {
  auto verdict = checkActivityPush(text, lessonActivity(), "FinishLessonActivityAttributes", headers);
  EXPECT_TRUE(verdict) << text;
  return verdict ? *verdict : ActivityPushVerdict{};
}

TEST(ActivityPushValidation, PayloadsThePhoneDropsOrAcceptsWithTheReason) {
  using E = ActivityPushEffect;
  struct Case {
    std::string text;
    ActivityPushEffect effect;  // of the finding the case is about
    std::string key;            // the finding's place
    std::string reason;         // a part of its reason
  };
  const std::string big(4100, ' ');
  const Case cases[] = {
      // Dropped: the data does not decode (with the decoder's own line), the wrong type, the wire rules.
      {update(kStart, 0).replace(update(kStart, 0).find("0.000000"), 8, "\"half\""), E::dropped,
       "aps.content-state", "does not decode: key \"progress\": expected a number, found \"half\""},
      {payload(R"("event":"update","timestamp":1765731600,"content-state":{"Progress":0.5})"), E::dropped,
       "aps.content-state", "key \"progress\": required key is missing"},
      {payload(R"("event":"update","timestamp":1765731600)"), E::dropped, "aps.content-state",
       "required key is missing"},
      {start(kStart).replace(start(kStart).find("true"), 4, "1"), E::dropped, "aps.attributes",
       "key \"did_hit_streak_today\": expected true or false, found 1"},
      {start(kStart).replace(start(kStart).find("\"FinishLessonActivityAttributes\""), 32,
                             "\"LessonAttributes\""),
       E::dropped, "aps.attributes-type",
       "expected \"FinishLessonActivityAttributes\", found \"LessonAttributes\""},
      {payload(R"("event":"pause","timestamp":1765731600,"content-state":{"progress":0.5})"), E::dropped,
       "aps.event", "expected start, update or end, found \"pause\""},
      {payload(R"("event":"update","content-state":{"progress":0.5})"), E::dropped, "aps.timestamp",
       "required key is missing"},
      {update(kStart, 0.5, R"(,"stale-date":"2025-12-14T18:00:00Z")"), E::dropped, "aps.stale-date",
       "expected a number of seconds since 1970"},
      {end(kStart, R"(,"dismissal-date":null)"), E::dropped, "aps.dismissal-date", "expected a number"},
      {update(kStart, 0.5, R"(,"relevance-score":"high")"), E::dropped, "aps.relevance-score",
       "expected a number"},
      {update(kStart, 0.5) + big, E::dropped, "payload", "more than the 4096 APNs carries"},
      // Accepted with a warning.
      {update(kStart - Date::kUnixEpochOffset, 0.5), E::warning, "aps.timestamp", "seconds since 2001"},
      // Accepted, but it does not do what it means: a timestamp in milliseconds, read as seconds, shadows
      // every
      // later update stamped in seconds; an alert of another shape shows no alert.
      {update(kStart * 1000, 0.5), E::problem, "aps.timestamp",
       "once it is applied every later update stamped in seconds is older and ignored"},
      {start(kStart * 1000), E::problem, "aps.timestamp", "looks counted in milliseconds"},
      {start(kStart, "", false).replace(start(kStart, "", false).find("\"attributes\""), 0, R"("alert":42,)"),
       E::problem, "aps.alert", "expected a dictionary with \"title\" and \"body\", found 42"},
      {start(kStart, "", false).replace(start(kStart, "", false).find("\"attributes\""), 0, R"("alert":{},)"),
       E::problem, "aps.alert.title", "required key is missing: the phone shows no alert, and devices"},
      {update(kStart, 0.5, R"(,"alert":{"title":"t"})"), E::problem, "aps.alert.body",
       "required key is missing"},
      {update(kStart, 0.5, R"(,"alert":{"title":"t","body":5})"), E::problem, "aps.alert.body",
       "expected a text or {\"loc-key\""},
      {update(kStart, 0.5, R"(,"alert":{"title":{"loc-args":["a"]},"body":"b"})"), E::problem,
       "aps.alert.title", "expected a text"},
      {update(kStart, 0.5, R"(,"alert":{"title":{"loc-key":"K","loc-args":[1]},"body":"b"})"), E::problem,
       "aps.alert.title", "expected a text"},
      {update(kStart, 0.5, R"(,"alert":{"title":"t","body":"b","sound":{"name":"x"}})"), E::problem,
       "aps.alert.sound", "expected the name of a sound file"},
      // Warnings: an end's timestamp shadows nothing (an end is taken whatever its timestamp).
      {end(kStart * 1000), E::warning, "aps.timestamp", "milliseconds"},
      {update(kStart, 0.5, R"(,"alert":{"title":"t","body":"b","subtitle":"s"})"), E::warning,
       "aps.alert.subtitle", "ignored"},
      {update(kStart, 0.5, R"(,"input-push-token":1)"), E::warning, "aps.input-push-token",
       "only a start reads it"},
      {start(kStart, R"(,"input-push-token":"yes")"), E::warning, "aps.input-push-token", "expected 1"},
      {start(kStart, R"(,"input-push-channel":5)"), E::warning, "aps.input-push-channel", "as a text"},
      {start(kStart, "", false), E::warning, "aps.alert", "start without an alert"},
      {end(kStart, R"(,"dismissal-date":)" + at(kStart + 5 * 3600)), E::warning, "aps.dismissal-date",
       "more than 4 hours after the end"},
      {update(kStart, 0.5, R"(,"relevance-score":150)"), E::warning, "aps.relevance-score",
       "outside 0 to 100"},
      {update(kStart, 0.5, R"(,"sound":"ping")"), E::warning, "aps.sound", "ignored"},
      {update(kStart, 0.5), E::warning, "lesson", "ignored: a Live Activity reads only \"aps\""},
      {update(kStart, 0.5, R"(,"attributes":{})"), E::warning, "aps.attributes", "only a start reads it"},
      {update(kStart, 0.5, R"(,"stale-date":)" + at(kStart)), E::warning, "aps.stale-date", "stale at once"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    if (c.key == "lesson") text.insert(text.size() - 1, R"(,"lesson":7)");
    const ActivityPushVerdict verdict = check(text);
    EXPECT_EQ(verdict.accepted(), c.effect != E::dropped) << text;
    const auto found = std::find_if(verdict.problems.begin(), verdict.problems.end(),
                                    [&](const ActivityPushProblem& p) { return p.key == c.key; });
    ASSERT_NE(found, verdict.problems.end()) << c.key << " in " << activityPushVerdictJson(verdict).dump();
    EXPECT_EQ(found->effect, c.effect) << c.key;
    EXPECT_NE(found->reason.find(c.reason), std::string::npos) << found->reason;
  }
  // A clean payload of each event has no finding at all: the documented start keys of iOS 18 and a
  // localized alert with a sound included.
  const std::string localizedAlert =
      R"(,"alert":{"title":{"loc-key":"%@ is close","loc-args":["Ana"]},"body":"b","sound":"chime.aiff"})";
  for (const std::string& text :
       {start(kStart), start(kStart, R"(,"input-push-token":1,"input-push-channel":"dHJhaW5z")"),
        update(kStart, 0.5), update(kStart, 0.5, localizedAlert), end(kStart)}) {
    EXPECT_TRUE(check(text).problems.empty()) << activityPushVerdictJson(check(text)).dump();
  }
}

TEST(ActivityPushValidation, HeadersAndTextThatIsNoPayload) {
  const auto headers = check(update(kStart, 0.5), {"com.example.app.push-type.liveactivity", "liveactivity"});
  EXPECT_TRUE(headers.accepted());
  const auto wrong = check(update(kStart, 0.5), {"com.example.app", "alert"});
  ASSERT_EQ(wrong.problems.size(), 2u);
  EXPECT_EQ(wrong.problems[0].key, "apns-push-type");
  EXPECT_EQ(wrong.problems[1].key, "apns-topic");
  EXPECT_FALSE(check(update(kStart, 0.5), {".push-type.liveactivity", std::nullopt}).accepted());
  for (const char* text : {"", "[1]", "{\"aps\":3}", "{\"alert\":{}}", "{\"aps\":{}"}) {
    EXPECT_FALSE(checkActivityPush(text, lessonActivity(), "FinishLessonActivityAttributes")) << text;
  }
}

TEST(ActivityPushValidation, CommandLineExitStatusesAndStandardInput) {
  testing_support::TempDir dir;
  std::ofstream(dir / "dropped.json") << update(kStart, 0.5, R"(,"stale-date":"soon")");
  std::ofstream(dir / "big.json") << std::string(70 * 1024, ' ');
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string verdict;       // none: nothing on stdout
    std::string message = {};  // the refusal's line, when it is pinned
  };
  const Case cases[] = {
      {{"-"}, update(kStart, 0.5), 0, "accepted"},
      {{"-"}, update(kStart * 1000, 0.5), 1, "accepted"},  // a problem: accepted, but it shadows later ones
      {{"-", "--push-type", "background"}, update(kStart, 0.5), 1, "dropped"},
      {{(dir / "dropped.json").string()}, "", 1, "dropped"},
      {{"-"}, "{\"aps\":", 2, ""},
      {{(dir / "big.json").string()}, "", 2, "", "\" holds more than 65536 bytes\n"},
      {{(dir / "missing.json").string()}, "", 2, "", "widget-host: cannot read the payload: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"activity-push", "validate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = testing_support::runProgram("widget-host", args, {}, c.input);
    EXPECT_EQ(result.status, c.status) << c.args.front() << ": " << result.err;
    if (c.verdict.empty()) {
      EXPECT_TRUE(result.out.empty()) << result.out;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(platform::Json::parse(result.out)["verdict"], c.verdict);
    }
  }
}

class ActivityPushReplayTest : public ::testing::Test {
 protected:
  const platform::ScopedDeviceSettings utc_{settings_};
  static inline const platform::DeviceSettings settings_ = [] {
    platform::DeviceSettings settings;
    settings.timeZoneId = "UTC";
    settings.localeId = "en_US";
    return settings;
  }();

  static ActivityPushReplay replayOf(const std::vector<std::string>& texts,
                                     std::vector<ActivityPushVerdict>* verdicts = nullptr) {
    std::vector<ActivityPushVerdict> checked;
    for (const auto& text : texts) checked.push_back(check(text));
    if (verdicts) *verdicts = checked;
    return ActivityPushReplay(checked);
  }
  static double progressAt(const ActivityPushReplay& replay, double seconds) {
    const auto moment = replay.at(Date::unixTimestamp(seconds));
    return moment.contentStateJson ? (*moment.contentStateJson)["progress"].get<double>() : -1;
  }
  static ActivityPhase phaseAt(const ActivityPushReplay& replay, double seconds) {
    return replay.at(Date::unixTimestamp(seconds)).phase;
  }
};

TEST_F(ActivityPushReplayTest, OrderStaleEndAndDismissalBoundaries) {
  const auto replay = replayOf({
      start(kStart), update(kStart + 600, 0.4),
      update(kStart + 1200, 0.7, R"(,"stale-date":)" + at(kStart + 1500)),
      update(kStart + 900, 0.5),  // arrives after the one above: older, ignored
      end(kStart + 1800, R"(,"content-state":{"progress":1},"dismissal-date":)" + at(kStart + 1800 + 3600)),
      update(kStart + 2000, 0.2),  // after the end: ignored
  });
  const auto& outcomes = replay.outcomes();
  ASSERT_EQ(outcomes.size(), 6u);
  EXPECT_EQ(outcomes[3].outcome, "ignored");
  EXPECT_NE(outcomes[3].reason.find("older"), std::string::npos);
  EXPECT_EQ(outcomes[5].outcome, "ignored");
  EXPECT_NE(outcomes[5].reason.find("ended"), std::string::npos);

  struct Moment {
    double offset;
    ActivityPhase phase;
    double progress;
    bool isStale;
  };
  const Moment moments[] = {
      {-1, ActivityPhase::none, -1, false},
      {0, ActivityPhase::active, 0.1, false},
      {1199, ActivityPhase::active, 0.4, false},
      {1499, ActivityPhase::active, 0.7, false},
      {1500, ActivityPhase::stale, 0.7, true},
      {1799, ActivityPhase::stale, 0.7, true},
      {1800, ActivityPhase::ended, 1, false},
      {1800 + 3599, ActivityPhase::ended, 1, false},
      {1800 + 3600, ActivityPhase::dismissed, -1, false},
  };
  for (const Moment& m : moments) {
    const auto moment = replay.at(Date::unixTimestamp(kStart + m.offset));
    EXPECT_EQ(moment.phase, m.phase) << m.offset;
    EXPECT_EQ(progressAt(replay, kStart + m.offset), m.progress) << m.offset;
    EXPECT_EQ(moment.isStale, m.isStale) << m.offset;
  }
}

TEST_F(ActivityPushReplayTest, DismissalRulesAndTheSystemsTimeLimits) {
  // Default: 4 hours after the end; a date at or before the end: at once; beyond 4 hours: at 4 hours.
  struct Case {
    std::string dismissal;
    double removedAfterEnd;
  };
  const Case cases[] = {
      {"", 4 * 3600}, {at(kStart + 60), 0}, {at(kStart + 100), 0}, {at(kStart + 100 + 9 * 3600), 4 * 3600}};
  for (const Case& c : cases) {
    const std::string more = c.dismissal.empty() ? "" : R"(,"dismissal-date":)" + c.dismissal;
    const auto replay = replayOf({start(kStart), end(kStart + 100, more)});
    const double removal = kStart + 100 + c.removedAfterEnd;
    EXPECT_EQ(phaseAt(replay, removal - 1),
              c.removedAfterEnd > 0 ? ActivityPhase::ended : ActivityPhase::active)
        << c.dismissal;
    EXPECT_EQ(phaseAt(replay, removal), ActivityPhase::dismissed) << c.dismissal;
  }
  // An end with a past timestamp still ends the activity, when it arrives, keeping the state shown.
  const auto late = replayOf({start(kStart), update(kStart + 500, 0.6), end(kStart + 100)});
  EXPECT_EQ(late.outcomes()[2].outcome, "applied");
  EXPECT_EQ(phaseAt(late, kStart + 500), ActivityPhase::ended);
  EXPECT_EQ(progressAt(late, kStart + 500), 0.6);

  // Never ended: the system ends it at 8 hours; the lock screen keeps it 4 more. Updates after 8 hours are
  // ignored.
  const auto forgotten = replayOf({start(kStart), update(kStart + 9 * 3600, 0.9)});
  EXPECT_EQ(phaseAt(forgotten, kStart + 8 * 3600 - 1), ActivityPhase::active);
  EXPECT_EQ(phaseAt(forgotten, kStart + 8 * 3600), ActivityPhase::ended);
  EXPECT_EQ(progressAt(forgotten, kStart + 9 * 3600), 0.1);
  EXPECT_EQ(forgotten.outcomes()[1].outcome, "ignored");
  EXPECT_EQ(phaseAt(forgotten, kStart + 12 * 3600), ActivityPhase::dismissed);
  // Ended by a push at 7.5 hours: removed 4 hours later, within the 12 hours on screen.
  const auto longRun = replayOf({start(kStart), end(kStart + 7.5 * 3600)});
  EXPECT_EQ(phaseAt(longRun, kStart + 11.5 * 3600 - 1), ActivityPhase::ended);
  EXPECT_EQ(phaseAt(longRun, kStart + 11.5 * 3600), ActivityPhase::dismissed);

  // A start while the activity runs is not followed; one after the end is.
  const auto restarted = replayOf({start(kStart), start(kStart + 10), end(kStart + 20), start(kStart + 30)});
  EXPECT_EQ(restarted.outcomes()[1].outcome, "ignored");
  EXPECT_EQ(restarted.outcomes()[3].outcome, "applied");
  EXPECT_EQ(phaseAt(restarted, kStart + 25), ActivityPhase::ended);
  EXPECT_EQ(phaseAt(restarted, kStart + 30), ActivityPhase::active);

  // Dropped payloads change nothing; updates before any start are ignored.
  std::vector<ActivityPushVerdict> verdicts;
  const auto sequence =
      replayOf({update(kStart, 0.3), start(kStart + 10), update(kStart + 20, 0.5, ",\"stale-date\":\"x\"")},
               &verdicts);
  EXPECT_EQ(sequence.outcomes()[0].outcome, "ignored");
  EXPECT_EQ(sequence.outcomes()[2].outcome, "dropped");
  EXPECT_EQ(progressAt(sequence, kStart + 30), 0.1);
  const Json json = activityReplayJson(sequence, verdicts, {Date::unixTimestamp(kStart + 30)});
  EXPECT_EQ(json["moments"][0]["setBy"], 2);
  EXPECT_EQ(json["moments"][0]["at"], "2025-12-14T17:00:30.000+00:00");
  EXPECT_NE(json["payloads"][2]["reason"].get<std::string>().find("aps.stale-date"), std::string::npos);
}

// A push takes effect when it arrives; its timestamp, read as seconds since 1970 whatever it looks like, only
// orders it against those applied before. Each row: a sequence as real backends send it, the arrivals
// given (none: by the replay's rules), each payload's fate and arrival, and what the phone shows then.
TEST_F(ActivityPushReplayTest, ArrivalAndTimestampAreSeparate) {
  struct Probe {
    double offset;  // from kStart
    ActivityPhase phase;
    double progress;
  };
  struct Case {
    const char* name;
    std::vector<std::string> payloads;
    std::vector<std::optional<Date>> given;
    std::vector<std::string> outcomes;
    std::vector<double> arrivals;    // offsets from kStart
    std::vector<std::string> notes;  // a part of each payload's reason (or of its arrival when no reason)
    std::vector<Probe> probes;
  };
  const auto given = [](double offset) { return std::optional(Date::unixTimestamp(kStart + offset)); };
  const Case cases[] = {
      {"an update in milliseconds is applied on arrival, then shadows every later update in seconds",
       {start(kStart), update(kStart * 1000, 0.4), update(kStart + 1200, 0.7), end(kStart + 1800)},
       {},
       {"applied", "applied", "ignored", "applied"},
       {0, 1, 1200, 1800},
       {"at its timestamp", "every later update stamped in seconds is older and ignored",
        "older than that of payload 2, the last applied (1765731600000 seconds since 1970",
        "at its timestamp"},
       {{1, ActivityPhase::active, 0.4},
        {1500, ActivityPhase::active, 0.4},
        {1800, ActivityPhase::ended, 0.4}}},
      {"a start stamped 0 starts the activity when it arrives, right before the next payload",
       {start(0), update(kStart + 60, 0.5)},
       {},
       {"applied", "applied"},
       {59, 60},
       {"right before payload 2: its timestamp (0) is not a plausible send time", "at its timestamp"},
       {{58, ActivityPhase::none, -1},
        {59, ActivityPhase::active, 0.1},
        {60, ActivityPhase::active, 0.5},
        {59 + 8 * 3600 - 1, ActivityPhase::active, 0.5},
        {59 + 8 * 3600, ActivityPhase::ended, 0.5}}},
      {"a vendor's start stamped 1234, alone: it arrives at the device's current time",
       {start(1234)},
       {},
       {"applied"},
       {0},
       {"from the device's current time on"},
       {{10, ActivityPhase::active, 0.1}}},
      {"an update stamped the same second as the last applied one is applied; an earlier one is not",
       {start(kStart), update(kStart + 600, 0.4), update(kStart + 600, 0.6), update(kStart + 599, 0.9)},
       {},
       {"applied", "applied", "applied", "ignored"},
       {0, 600, 600, 600},
       {"at its timestamp", "at its timestamp", "at its timestamp", "older than that of payload 3"},
       {{600, ActivityPhase::active, 0.6}}},
      {"arrivals given: the timestamp still orders, the arrival decides when",
       {start(kStart), update(kStart + 600, 0.4), update(kStart + 300, 0.2)},
       {given(100), given(5000), std::nullopt},
       {"applied", "applied", "ignored"},
       {100, 5000, 5000},
       {"given", "given", "older than that of payload 2"},
       {{99, ActivityPhase::none, -1},
        {4999, ActivityPhase::active, 0.1},
        {5000, ActivityPhase::active, 0.4}}},
      {"a time given before the arrival of the payload before it is taken as that arrival",
       {start(kStart + 600), update(kStart + 700, 0.4)},
       {std::nullopt, given(100)},
       {"applied", "applied"},
       {600, 600},
       {"at its timestamp", "with payload 1: the time given is earlier"},
       {{599, ActivityPhase::none, -1}, {600, ActivityPhase::active, 0.4}}},
  };
  platform::DeviceSettings clock = settings_;
  clock.fixedNow = Date::unixTimestamp(kStart);
  const platform::ScopedDeviceSettings now(clock);
  for (const Case& c : cases) {
    std::vector<ActivityPushVerdict> verdicts;
    for (const auto& text : c.payloads) verdicts.push_back(check(text));
    const ActivityPushReplay replay(verdicts, c.given);
    ASSERT_EQ(replay.outcomes().size(), c.outcomes.size()) << c.name;
    for (std::size_t k = 0; k < c.outcomes.size(); ++k) {
      const ActivityPushOutcome& outcome = replay.outcomes()[k];
      EXPECT_EQ(outcome.outcome, c.outcomes[k]) << c.name << ", payload " << k + 1;
      ASSERT_TRUE(outcome.arrivedAt) << c.name;
      EXPECT_EQ(outcome.arrivedAt->timeIntervalSince1970() - kStart, c.arrivals[k]) << c.name << " " << k + 1;
      const std::string& said = outcome.reason.empty() ? outcome.arrival : outcome.reason;
      EXPECT_NE(said.find(c.notes[k]), std::string::npos) << c.name << ", payload " << k + 1 << ": " << said;
    }
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(phaseAt(replay, kStart + probe.offset), probe.phase) << c.name << " at +" << probe.offset;
      EXPECT_EQ(progressAt(replay, kStart + probe.offset), probe.progress)
          << c.name << " at +" << probe.offset;
    }
  }
}

TEST(ActivityPushCommands, ArrivalsGivenOnTheCommandLine) {
  const std::string pushes = COMPANION_SOURCE_DIR "/resources/demo/pushes/";
  const std::vector<std::string> files = {pushes + "1-start.json", pushes + "2-update.json"};
  const auto run = [&](const std::vector<std::string>& arrivals) {
    std::vector<std::string> args{"activity-push", "replay"};
    args.insert(args.end(), files.begin(), files.end());
    for (const auto& arrival : arrivals) args.insert(args.end(), {"--arrival", arrival});
    args.insert(args.end(), {"--at", "2025-12-14T17:20:00Z", "--time-zone", "UTC"});
    return testing_support::runProgram("widget-host", args);
  };
  // The update, stamped 17:10, arrives at 17:30: at 17:20 the start's state is still shown.
  const auto late = run({"2025-12-14T17:00:00Z", "2025-12-14T17:30:00Z"});
  ASSERT_EQ(late.status, 0) << late.err;
  const Json out = Json::parse(late.out);
  EXPECT_EQ(out["moments"][0]["setBy"], 1);
  EXPECT_EQ(out["payloads"][1]["arrival"], "given");
  EXPECT_EQ(out["payloads"][1]["arrivedAt"], "2025-12-14T17:30:00.000+00:00");
  const auto backwards = run({"2025-12-14T17:30:00Z", "2025-12-14T17:00:00Z"});
  EXPECT_EQ(backwards.status, 2);
  EXPECT_NE(backwards.err.find("payloads arrive in the order given"), std::string::npos) << backwards.err;
  EXPECT_EQ(run({"1765731600", "1765731601", "1765731602"}).status, 2);
  EXPECT_EQ(run({"soon"}).status, 2);
}

// Boundaries of an update after the start: APNs timestamps are whole seconds, so an update stamped in the
// same second as the one before is newer, not older; the system's end comes exactly 8 hours (28,800 s) after
// the start, and an update stamped then finds the activity ended.
TEST_F(ActivityPushReplayTest, UpdatesAtTheSameSecondAndAtExactlyEightHours) {
  struct Case {
    double second;  // the second update's offset from the start; the first is at 600
    const char* outcome;
    double shownAfter;  // the progress shown a moment after it
  };
  const Case cases[] = {
      {599, "ignored", 0.4},
      {600, "applied", 0.9},
      {28'799, "applied", 0.9},
      {28'800, "ignored", 0.4},
  };
  for (const Case& c : cases) {
    const auto replay = replayOf({start(kStart), update(kStart + 600, 0.4), update(kStart + c.second, 0.9)});
    EXPECT_EQ(replay.outcomes()[2].outcome, c.outcome) << c.second;
    EXPECT_EQ(progressAt(replay, kStart + std::max(c.second, 600.0)), c.shownAfter) << c.second;
  }
  const auto forgotten = replayOf({start(kStart)});
  EXPECT_EQ(phaseAt(forgotten, kStart + 28'799), ActivityPhase::active);
  EXPECT_EQ(phaseAt(forgotten, kStart + 28'800), ActivityPhase::ended);
  EXPECT_EQ(kMaxActiveSeconds, 28'800);
}

TEST(ActivityPushCommands, DemoSequenceReplaysAndDrawsAMoment) {
  testing_support::TempDir dir;
  std::vector<std::string> args{"activity-push", "replay"};
  for (const char* name :
       {"1-start.json", "2-update.json", "3-update.json", "4-update-late.json", "5-end.json"})
    args.push_back(COMPANION_SOURCE_DIR "/resources/demo/pushes/" + std::string(name));
  const auto drawAt = [&](const std::string& instant, const std::string& out) {
    std::vector<std::string> line = args;
    line.insert(line.end(), {"--at", instant, "--time-zone", "UTC", "--out", (dir / out).string()});
    return testing_support::runProgram("widget-host", line);
  };
  // 17:28 is past the last update's stale date: the dump names it.
  const auto stale = drawAt("2025-12-14T17:28:00Z", "stale.json");
  ASSERT_EQ(stale.status, 0) << stale.err;
  const Json moments = Json::parse(stale.out)["moments"];
  EXPECT_EQ(moments[0]["state"], "stale");
  EXPECT_EQ(moments[0]["setBy"], 3);
  std::ifstream dump(dir / "stale.json");
  EXPECT_EQ(Json::parse(dump)["isStale"], true);
  const auto drawn = drawAt("1765732000", "active.png");
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_GT(std::filesystem::file_size(dir / "active.png"), 1000u);
  // After the dismissal date nothing is shown: nothing drawn, a note, status 0.
  const auto gone = drawAt("2025-12-14T18:30:00Z", "gone.png");
  EXPECT_EQ(gone.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "gone.png"));
  EXPECT_NE(gone.err.find("nothing drawn"), std::string::npos) << gone.err;
  EXPECT_EQ(drawAt("tomorrow", "x.png").status, 2);
}

}  // namespace
}  // namespace lesson_activity
