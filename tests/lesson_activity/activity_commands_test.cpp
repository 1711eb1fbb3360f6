/*
 * Runs the widget-host program as a child process and judges it by its exit status, its standard
 * output and its error text. The fixture writes good attributes and state files into a temporary
 * folder, and each test passes these or swaps in damaged ones of its own. A refused input is
 * expected to exit with 2, and an accepted one with 0. Where output matters, the tests look into
 * the layout JSON, the files written under the temporary folder, or the preview's HTML page.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/foundation/json.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trust_scenarios.h"

namespace lesson_activity {
namespace {

using testing_support::runProgram;

using testing_support::readFile;

// GoogleTest builds a new fixture object for each test, so the folder and both default files are
// made afresh and nothing a test writes reaches the next one.
class ActivityCommands : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;  // first: the files below are written into it
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed to a child process. Writing the same name again replaces the old
  // content, which the loops below rely on.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // Initialised by calling write(), so this member and the next hold the paths of the files, not
  // their JSON. Both must stay declared after dir_, since members are initialised in order of
  // declaration.
  std::string attributes_ = write("attributes.json", R"({"book_id":"b","book_title":"Deep Work",
      "did_hit_streak_today":true,"current_streak":12})");
  std::string state_ = write("state.json", R"({"progress":0.6})");
};

TEST_F(ActivityCommands, UndecodableDataNamesTheKeyAndExitsWithTwo) {
  struct Case {
    std::string attributes, state, message;
  };
  // Three cases hold well-formed JSON with one value of the wrong type (1 for a boolean, "7" for
  // an integer, "half" for a number), and the last is cut off mid-object. In each case only one of
  // the two files is bad, so the message can come from that file alone.
  const Case cases[] = {
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":1,"current_streak":1})",
       R"({"progress":0.5})", "key \"did_hit_streak_today\": expected true or false"},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":"7"})",
       R"({"progress":0.5})", "key \"current_streak\""},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":7})",
       R"({"progress":"half"})", "key \"progress\""},
      {R"({"book_id":)", R"({"progress":0.5})", "is not JSON"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"render", "layout"}) {
      // a.json and s.json are overwritten on each pass; this works because runProgram has returned
      // the previous run's result by then.
      std::vector<std::string> args{command,        "FinishLessonActivityAttributes",
                                    "--attributes", write("a.json", c.attributes),
                                    "--state",      write("s.json", c.state)};
      // Only render writes a picture, so only it is given an output path; layout prints to
      // standard output.
      if (std::string(command) == "render") args.insert(args.end(), {"--out", (dir_ / "out.png").string()});
      const auto result = runProgram("widget-host", args);
      EXPECT_EQ(result.status, 2) << command << " " << c.attributes;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      // One newline in the whole error text means one line of explanation, with no usage text or
      // second error after it.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
  }
}

// Covers are trusted as the platform trusts them, whatever the system's OpenSSL configuration allows; with
// --verbose, a cover not drawn says why.
TEST_F(ActivityCommands, CoversAreTrustedAsThePlatformTrustsThem) {
  // The PNG bytes are handed to the scenarios as the cover to serve, so a trusted case has a real
  // image to decode.
  testing_support::TrustScenarios scenarios(dir_ / "trust",
                                            readFile(COMPANION_SOURCE_DIR "/resources/demo/cover.png"));
  for (const auto& c : scenarios.cases()) {
    SCOPED_TRACE(c.name);
    const std::string attributes =
        write("cover.json", R"({"book_id":"b","book_title":"T","book_image_url_string":")" + c.url +
                                R"(","did_hit_streak_today":true,"current_streak":3})");
    // The test's own root comes in through --ca-file, while the scenario's environment variables
    // are set for the child alone.
    const auto result =
        runProgram("widget-host",
                   {"layout", "FinishLessonActivityAttributes", "--attributes", attributes, "--state", state_,
                    "--ca-file", scenarios.rootFile().string(), "--verbose"},
                   scenarios.environment());
    // A cover that is not trusted does not fail the command: the layout still succeeds and only
    // the image differs. The next check works both ways, as "data" must appear for a trusted
    // server and must be absent for any other.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.find("\"image\": \"data\"") != std::string::npos, c.trusted) << result.err;
    if (!c.trusted) {
      EXPECT_NE(result.err.find("cover " + c.url + " not drawn: "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
  }
  // Without the root, the valid server is not trusted either: --ca-file adds it, SSL_CERT_FILE does not.
  const std::string attributes =
      write("cover.json", R"({"book_id":"b","book_title":"T","book_image_url_string":")" +
                              scenarios.cases().front().url +
                              R"(","did_hit_streak_today":true,"current_streak":3})");
  const auto result = runProgram("widget-host",
                                 {"layout", "FinishLessonActivityAttributes", "--attributes", attributes,
                                  "--state", state_, "--verbose"},
                                 {"SSL_CERT_FILE=" + scenarios.rootFile().string()});
  EXPECT_EQ(result.out.find("\"image\": \"data\""), std::string::npos);
  EXPECT_NE(result.err.find("certificate: "), std::string::npos) << result.err;
  // A certificate file that does not exist ends the command with 2, unlike an untrusted cover,
  // which leaves the status at 0.
  const auto missing =
      runProgram("widget-host", {"layout", "FinishLessonActivityAttributes", "--attributes", attributes,
                                 "--state", state_, "--ca-file", (dir_ / "none.pem").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no such certificate file"), std::string::npos) << missing.err;
}

TEST_F(ActivityCommands, DataFilesAreSmallRegularFilesReadWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // nobody writes it: opening it blocking would hang
  std::filesystem::create_directory(dir_ / "folder");
  // The platform carries at most 4 KB of an activity's data; a blank-padded object just past that is refused.
  const std::string padded = R"({"progress":0.5})";
  // The object is 16 characters long, so 4081 blanks make 4097 bytes here and 4080 make exactly
  // 4096 in the next file. Trailing blanks are valid JSON, which leaves size as the only
  // difference between the two.
  write("big.json", padded + std::string(4097 - padded.size(), ' '));
  write("fits.json", padded + std::string(4096 - padded.size(), ' '));
  struct Case {
    const char* flag;
    std::string file;
    std::string message;  // none: drawn
  };
  // /dev/zero never reaches an end, so it has to be refused for what it is rather than read until
  // the limit.
  const Case cases[] = {
      {"--state", (dir_ / "fifo").string(), "not a regular file"},
      {"--attributes", (dir_ / "fifo").string(), "not a regular file"},
      {"--state", "/dev/zero", "not a regular file"},
      {"--attributes", "/dev/zero", "not a regular file"},
      {"--state", (dir_ / "folder").string(), "not a regular file"},
      {"--state", (dir_ / "missing.json").string(), "cannot open"},
      {"--state", (dir_ / "big.json").string(), "holds more than 4096 bytes"},
      {"--state", (dir_ / "fits.json").string(), ""},
  };
  for (const Case& c : cases) {
    // Each run starts from the two good files and replaces the value that follows the case's flag.
    // The flag must be one of the two in this list: for any other, find would return the end and
    // the write would land outside the vector.
    std::vector<std::string> args{
        "layout", "FinishLessonActivityAttributes", "--attributes", attributes_, "--state", state_};
    *(std::find(args.begin(), args.end(), c.flag) + 1) = c.file;
    const auto result = runProgram("widget-host", args);
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 0) << c.file << ": " << result.err;
      continue;
    }
    EXPECT_EQ(result.status, 2) << c.flag << " " << c.file;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  // The earlier state is a third data file and is held to the same rule.
  const auto previous = runProgram(
      "widget-host", {"render", "FinishLessonActivityAttributes", "--attributes", attributes_, "--state",
                      state_, "--previous-state", "/dev/zero", "--out", (dir_ / "frames").string()});
  EXPECT_EQ(previous.status, 2) << previous.err;
}

// StandBy, by day and by night, shows a Live Activity's lock-screen view and, of the island, the minimal
// form; every other appearance shows all five. Refused with one line that names the presentation.
TEST_F(ActivityCommands, EachAppearanceShowsItsPresentations) {
  const char* presentations[] = {"lock-screen", "expanded", "compact-leading", "compact-trailing", "minimal"};
  // Each appearance is paired with the presentations it refuses. Over 5 appearances and 5
  // presentations that makes 25 runs, of which 6 are refused.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"light", {}},
      {"dark", {}},
      {"tinted", {}},
      {"standby", {"expanded", "compact-leading", "compact-trailing"}},
      {"standby-night", {"expanded", "compact-leading", "compact-trailing"}},
  };
  for (const auto& [appearance, refused] : cases) {
    // Copied into a std::string so that it can be joined to the literals below.
    for (const std::string presentation : presentations) {
      SCOPED_TRACE(std::string(appearance) + " " + presentation);
      const auto result = runProgram(
          "widget-host", {"layout", "FinishLessonActivityAttributes", "--presentation", presentation,
                          "--appearance", appearance, "--attributes", attributes_, "--state", state_});
      if (std::find(refused.begin(), refused.end(), presentation) == refused.end()) {
        EXPECT_EQ(result.status, 0) << result.err;
        continue;
      }
      EXPECT_EQ(result.status, 2);
      // The whole error text is compared, so the program's name, the wording and the single line
      // end are all fixed here.
      EXPECT_EQ(result.err,
                "widget-host: StandBy shows a Live Activity as lock-screen or minimal only, not " +
                    presentation + "\n");
    }
  }
}

// No data files are passed to these three commands, so the refusal has to come from the kind of
// widget and not from its data.
TEST_F(ActivityCommands, MisuseOfTheActivityAsATimelineWidget) {
  for (const char* command : {"timeline", "snapshot", "placeholder"}) {
    const auto result = runProgram("widget-host", {command, "FinishLessonActivityAttributes"});
    EXPECT_EQ(result.status, 2) << command;
    EXPECT_NE(result.err.find("is a Live Activity"), std::string::npos) << result.err;
  }
  const auto unknown =
      runProgram("widget-host", {"layout", "FinishLessonActivityAttributes", "--presentation", "sideways",
                                 "--attributes", attributes_, "--state", state_});
  EXPECT_EQ(unknown.status, 2);
  // The order of the list is checked as well as its content, so registering another widget or
  // reordering the two changes this test.
  const auto list = runProgram("widget-host", {"list"});
  ASSERT_EQ(list.status, 0) << list.err;
  const auto widgets = platform::Json::parse(list.out);
  ASSERT_EQ(widgets.size(), 2u);
  EXPECT_EQ(widgets[0]["kind"], "FinishLessonActivityAttributes");
  EXPECT_EQ(widgets[1]["kind"], "DayStreakWidget");
}

TEST_F(ActivityCommands, RenderLayoutFramesAndPreview) {
  const auto layout = runProgram("widget-host", {"layout", "FinishLessonActivityAttributes", "--presentation",
                                                 "expanded", "--attributes", attributes_, "--state", state_});
  ASSERT_EQ(layout.status, 0) << layout.err;
  EXPECT_EQ(platform::Json::parse(layout.out)["size"][0], 371);

  // The runs differ only in the extension of the output name. The size check shows that something
  // was written, not that the picture is right.
  for (const char* name : {"lock.png", "lock.svg", "lock.pdf"}) {
    const auto render =
        runProgram("widget-host", {"render", "FinishLessonActivityAttributes", "--attributes", attributes_,
                                   "--state", state_, "--out", (dir_ / name).string()});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_GT(std::filesystem::file_size(dir_ / name), 100u) << name;
  }

  // With --frames, --out names a folder instead of a file. The two states, 0.1 and 0.6, give the
  // transition its ends, and the folder must hold exactly five entries afterwards.
  const auto frames =
      runProgram("widget-host", {"render", "FinishLessonActivityAttributes", "--presentation",
                                 "compact-trailing", "--attributes", attributes_, "--state", state_,
                                 "--previous-state", write("before.json", R"({"progress":0.1})"), "--frames",
                                 "5", "--out", (dir_ / "frames").string()});
  ASSERT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "frames"), {}), 5);

  // The streak widget's snapshot reads the store: the preview reads an empty one of its own, not the user's.
  const auto store = dir_ / "store.sqlite3";
  const auto preview =
      runProgram("widget-host", {"preview", "--store", store.string(), "--out", (dir_ / "gallery").string()});
  ASSERT_EQ(preview.status, 0) << preview.err;
  for (const char* presentation :
       {"lock-screen", "expanded", "compact-leading", "compact-trailing", "minimal"}) {
    const std::string file = std::string("FinishLessonActivityAttributes-") + presentation + ".png";
    EXPECT_TRUE(std::filesystem::exists(dir_ / "gallery" / file)) << file;
  }
  std::ifstream index(dir_ / "gallery" / "index.html");
  const std::string html((std::istreambuf_iterator<char>(index)), {});
  // The image tag carries the lock-screen card's layout size, 371 by 160.
  EXPECT_NE(html.find(R"(src="FinishLessonActivityAttributes-lock-screen.png" width="371" height="160")"),
            std::string::npos);
  EXPECT_NE(html.find("DayStreakWidget"), std::string::npos);
}

}  // namespace
}  // namespace lesson_activity
