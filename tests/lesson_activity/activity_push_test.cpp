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
  struct Case {
    std::string text;
    bool dropped;
    std::string key;     // the finding the case is about
    std::string reason;  // a part of its reason
  };
  const std::string big(4100, ' ');
  const Case cases[] = {
      // Dropped: the data does not decode (with the decoder's own line), the wrong type, the wire rules.
      {update(kStart, 0).replace(update(kStart, 0).find("0.000000"), 8, "\"half\""), true,
       "aps.content-state", "does not decode: key \"progress\": expected a number, found \"half\""},
      {payload(R"("event":"update","timestamp":1765731600,"content-state":{"Progress":0.5})"), true,
       "aps.content-state", "key \"progress\": required key is missing"},
      {payload(R"("event":"update","timestamp":1765731600)"), true, "aps.content-state",
       "required key is missing"},
      {start(kStart).replace(start(kStart).find("true"), 4, "1"), true, "aps.attributes",
       "key \"did_hit_streak_today\": expected true or false, found 1"},
      {start(kStart).replace(start(kStart).find("\"FinishLessonActivityAttributes\""), 32,
                             "\"LessonAttributes\""),
       true, "aps.attributes-type",
       "expected \"FinishLessonActivityAttributes\", found \"LessonAttributes\""},
      {payload(R"("event":"pause","timestamp":1765731600,"content-state":{"progress":0.5})"), true,
       "aps.event", "expected start, update or end, found \"pause\""},
      {payload(R"("event":"update","content-state":{"progress":0.5})"), true, "aps.timestamp",
       "required key is missing"},
      {update(kStart, 0.5, R"(,"stale-date":"2025-12-14T18:00:00Z")"), true, "aps.stale-date",
       "expected a number of seconds since 1970"},
      {end(kStart, R"(,"dismissal-date":null)"), true, "aps.dismissal-date", "expected a number"},
      {update(kStart, 0.5, R"(,"relevance-score":"high")"), true, "aps.relevance-score", "expected a number"},
      {update(kStart, 0.5) + big, true, "payload", "more than the 4096 APNs carries"},
      // Accepted with a warning.
      {update(kStart - Date::kUnixEpochOffset, 0.5), false, "aps.timestamp", "seconds since 2001"},
      {update(kStart * 1000, 0.5), false, "aps.timestamp", "milliseconds"},
      {start(kStart, "", false), false, "aps.alert", "start without an alert"},
      {end(kStart, R"(,"dismissal-date":)" + at(kStart + 5 * 3600)), false, "aps.dismissal-date",
       "more than 4 hours after the end"},
      {update(kStart, 0.5, R"(,"relevance-score":150)"), false, "aps.relevance-score", "outside 0 to 100"},
      {update(kStart, 0.5, R"(,"sound":"ping")"), false, "aps.sound", "ignored"},
      {update(kStart, 0.5), false, "lesson", "ignored: a Live Activity reads only \"aps\""},
      {update(kStart, 0.5, R"(,"attributes":{})"), false, "aps.attributes", "only a start reads it"},
      {update(kStart, 0.5, R"(,"stale-date":)" + at(kStart)), false, "aps.stale-date", "stale at once"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    if (c.key == "lesson") text.insert(text.size() - 1, R"(,"lesson":7)");
    const ActivityPushVerdict verdict = check(text);
    EXPECT_EQ(verdict.accepted(), !c.dropped) << text;
    const auto found = std::find_if(verdict.problems.begin(), verdict.problems.end(),
                                    [&](const ActivityPushProblem& p) { return p.key == c.key; });
    ASSERT_NE(found, verdict.problems.end()) << c.key << " in " << activityPushVerdictJson(verdict).dump();
    EXPECT_EQ(found->drops, c.dropped) << c.key;
    EXPECT_NE(found->reason.find(c.reason), std::string::npos) << found->reason;
  }
  // A clean payload of each event has no finding at all.
  for (const std::string& text : {start(kStart), update(kStart, 0.5), end(kStart)}) {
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
    std::string verdict;  // none: nothing on stdout
  };
  const Case cases[] = {
      {{"-"}, update(kStart, 0.5), 0, "accepted"},
      {{"-", "--push-type", "background"}, update(kStart, 0.5), 1, "dropped"},
      {{(dir / "dropped.json").string()}, "", 1, "dropped"},
      {{"-"}, "{\"aps\":", 2, ""},
      {{(dir / "big.json").string()}, "", 2, ""},
      {{(dir / "missing.json").string()}, "", 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"activity-push", "validate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = testing_support::runProgram("widget-host", args, {}, c.input);
    EXPECT_EQ(result.status, c.status) << c.args.front() << ": " << result.err;
    if (c.verdict.empty()) {
      EXPECT_TRUE(result.out.empty()) << result.out;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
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
