// `widget-host goldens`: the cases file's expansion and names, and the real program recording and verifying
// real PNGs drawn with real fonts.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/codecs/encode_png.h"
#include "platform/drawing/fallback_font_files.h"
#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"
#include "platform/host_drawing/golden_cases.h"
#include "platform/host_drawing/golden_compare.h"
#include "platform/host_drawing/golden_fingerprint.h"
#include "platform/host_drawing/golden_report.h"
#include "tests/support/golden.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

// The source tree ctest names; run outside ctest without it, the test fails with one line, not a crash.
std::filesystem::path sourceTree() {
  const char* dir = std::getenv("COMPANION_SOURCE_DIR");
  if (dir == nullptr) throw std::runtime_error("COMPANION_SOURCE_DIR is not set: run the test through ctest");
  return dir;
}

using platform::Json;
using platform::host_drawing::parseGoldenCases;
using testing_support::runProgram;

constexpr const char* kAppGroup = "group.app.novalu.shared";
constexpr double kScale = 3;  // iphone-6.1's
// The name the widget case of casesWith() gets: its axis values in order, with the slash of the
// zone turned into an underscore and the colons of the instant dropped. It has to change together
// with the axes there.
const std::string kMedium = "DayStreakWidget-medium-iphone-6.1-en_US-Europe_Berlin-2026-12-16T090000Z";

// One widget and one activity presentation, on one device, zone, locale and instant.
Json casesWith(int streak) {
  // Each axis holds one value, so the two presentations give two cases. The streak goes into the
  // widget's store and into the activity's attributes, so another streak changes both pictures,
  // yet it is no part of either name.
  return Json{{"axes",
               {{"devices", {"iphone-6.1"}},
                {"locales", {"en_US"}},
                {"timeZones", {"Europe/Berlin"}},
                {"instants", {"2026-12-16T09:00:00Z"}}}},
              {"presentations",
               {{{"kind", "DayStreakWidget"}, {"family", "medium"}, {"store", {{"current_streak", streak}}}},
                {{"kind", "FinishLessonActivityAttributes"},
                 {"presentation", "lock-screen"},
                 {"attributes",
                  {{"book_id", "b1"},
                   {"book_title", "Small Habits"},
                   {"did_hit_streak_today", true},
                   {"current_streak", streak}}},
                 {"state", {{"progress", 0.6}}}}}}};
}

using testing_support::readFile;

// The file's axes are joined with those of each presentation: two devices times two presentations
// make four cases, with the device varying inside a presentation. In names "ar,en" becomes
// "ar_en", and "21:30:00+01:00" becomes "213000_0100". An axis that is not given leaves no gap in
// the name.
TEST(GoldenCasesTest, NamesComeFromTheParametersInAxisOrder) {
  auto cases = parseGoldenCases(R"({"axes": {"devices": ["iphone-6.1", "iphone-se"], "scales": [2]},
    "presentations": [
      {"kind": "DayStreakWidget", "family": "small",
       "axes": {"timeZones": ["America/New_York"], "languages": ["ar,en"]}},
      {"kind": "FinishLessonActivityAttributes", "presentation": "minimal", "label": "late",
       "attributes": {}, "state": {}, "axes": {"instants": ["2026-12-16T21:30:00+01:00"]}}]})");
  ASSERT_TRUE(cases) << cases.error();
  std::vector<std::string> names;
  for (const auto& one : *cases) names.push_back(one.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "DayStreakWidget-small-iphone-6.1-ar_en-America_New_York-2x",
                       "DayStreakWidget-small-iphone-se-ar_en-America_New_York-2x",
                       "FinishLessonActivityAttributes-minimal-late-iphone-6.1-2026-12-16T213000_0100-2x",
                       "FinishLessonActivityAttributes-minimal-late-iphone-se-2026-12-16T213000_0100-2x"}));
  // Only the name is rewritten for use as a file name; the case's own fields keep the text of the
  // cases file, colons and commas included.
  EXPECT_EQ((*cases)[2].instant, "2026-12-16T21:30:00+01:00");
  EXPECT_EQ((*cases)[0].scale, 2.0);
  EXPECT_EQ((*cases)[0].languages, "ar,en");
}

// Appearances join the name between languages and time zone, written the way appearanceNamed reads them back,
// so two spellings of one tint are one case.
TEST(GoldenCasesTest, AppearancesAreAnAxisOfTheName) {
  // The second presentation's own appearances replace the file's, so kind A has no "light" case.
  // "Tinted" is lowered to "tinted", and "tinted:#3366ff" is stored as "tinted:3366FF" and named
  // "tinted-3366FF".
  auto cases = parseGoldenCases(R"({"axes": {"appearances": ["light", "Tinted"]},
    "presentations": [{"kind": "DayStreakWidget", "family": "medium",
      "axes": {"devices": ["iphone-6.1"], "languages": ["ar"], "instants": ["2026-12-16"]}},
      {"kind": "A", "axes": {"appearances": ["tinted:#3366ff", "standby-night"]}}]})");
  ASSERT_TRUE(cases) << cases.error();
  std::vector<std::string> names, appearances;
  for (const auto& one : *cases) names.push_back(one.name), appearances.push_back(one.appearance);
  EXPECT_EQ(names, (std::vector<std::string>{"DayStreakWidget-medium-iphone-6.1-ar-light-2026-12-16",
                                             "DayStreakWidget-medium-iphone-6.1-ar-tinted-2026-12-16",
                                             "A-tinted-3366FF", "A-standby-night"}));
  EXPECT_EQ(appearances, (std::vector<std::string>{"light", "tinted", "tinted:3366FF", "standby-night"}));
  EXPECT_EQ((*cases)[1].parameters["appearance"], "tinted");

  // "dark" and "DARK" normalise to one spelling, so the two cases would share one golden file;
  // parsing has to refuse them.
  auto clash = parseGoldenCases(R"({"presentations": [{"kind": "A", "axes": {"appearances": ["dark"]}},
    {"kind": "A", "axes": {"appearances": ["DARK"]}}]})");
  ASSERT_FALSE(clash);
  EXPECT_NE(clash.error().find("two cases are named \"A-dark\""), std::string::npos) << clash.error();
}

// A presentation's tolerance is merged over the file's. B sets just a ratio and keeps channel 4,
// while its allowance for 100000 pixels becomes 0.01 * 100000 = 1000 in place of the file's fixed
// 10.
TEST(GoldenCasesTest, ToleranceIsSetPerFileAndPerPresentation) {
  auto cases = parseGoldenCases(R"({"tolerance": {"channel": 4, "pixels": 10},
    "presentations": [{"kind": "A"}, {"kind": "B", "tolerance": {"ratio": 0.01}}]})");
  ASSERT_TRUE(cases) << cases.error();
  EXPECT_EQ((*cases)[0].tolerance.channel, 4);
  EXPECT_EQ((*cases)[0].tolerance.allowedOf(100000), 10);
  EXPECT_EQ((*cases)[1].tolerance.channel, 4);
  EXPECT_EQ((*cases)[1].tolerance.allowedOf(100000), 1000);
}

// Both allowances named together: the larger one holds, whichever it is for the picture's size.
TEST(GoldenCasesTest, PixelsAndRatioTogetherAllowTheLargerOfThem) {
  auto cases = parseGoldenCases(
      R"({"presentations": [{"kind": "A", "tolerance": {"pixels": 10, "ratio": 0.01}}, {"kind": "B"}]})");
  ASSERT_TRUE(cases) << cases.error();
  EXPECT_EQ((*cases)[0].tolerance.allowedOf(100000), 1000);
  EXPECT_EQ((*cases)[0].tolerance.allowedOf(500), 10);
  // The defaults, as the README gives them: a channel moves by up to 16, 0.05 % of the pixels may differ.
  EXPECT_EQ((*cases)[1].tolerance.channel, 16);
  EXPECT_EQ((*cases)[1].tolerance.allowedOf(100000), 50);
}

// A channel that moves by exactly the threshold is still the same pixel; one more and it differs, in each
// of the four channels.
TEST(GoldenCompareTest, AChangeOfExactlyTheChannelThresholdIsNoDifference) {
  struct Case {
    std::uint32_t actual;
    long differing;
  };
  const std::uint32_t golden = 0xe0808080u;
  const Case cases[] = {
      {0xe0808080u, 0}, {0xe0808090u, 0}, {0xe0808091u, 1}, {0xe0809080u, 0},
      {0xe0809180u, 1}, {0xe0908080u, 0}, {0xe0918080u, 1}, {0xf0808080u, 0},
      {0xf1808080u, 1}, {0xe0808070u, 0}, {0xe080806fu, 1},
  };
  for (const Case& c : cases) {
    const platform::codecs::DecodedImage a{2, 1, {golden, golden}}, b{2, 1, {golden, c.actual}};
    const auto comparison = platform::host_drawing::comparePixels(a, b, 16);
    EXPECT_EQ(comparison.differing, c.differing) << std::hex << c.actual;
    EXPECT_EQ(comparison.total, 2);
  }
}

// A new build or tz release explains changed pictures before any pixel does.
TEST(GoldenFingerprintTest, NamesAChangedBuildOrTzRelease) {
  const Json recorded = {{"version", "0.1.0"}, {"tzRelease", "2024a"}, {"fonts", Json::object()}};
  struct Case {
    Json current;
    std::vector<std::string> changes;
  };
  const Case cases[] = {
      {recorded, {}},
      {{{"version", "0.2.0"}, {"tzRelease", "2024a"}, {"fonts", Json::object()}},
       {"build version 0.1.0 -> 0.2.0"}},
      {{{"version", "0.1.0"}, {"tzRelease", "2025b"}, {"fonts", Json::object()}},
       {"tz database release 2024a -> 2025b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::host_drawing::fingerprintChanges(recorded, c.current), c.changes) << c.current.dump();
}

TEST(GoldenCasesTest, BadFilesAreOneLineNamingTheFault) {
  // Each text has one fault, and the second string is a part that the error must contain. Faults
  // within a presentation are located by its index counted from 0, while a name clash gives both
  // indexes.
  const std::vector<std::pair<std::string, std::string>> table = {
      {R"({"presentations": [{"kind": "A", "family": "small"}, {"kind": "A", "family": "small"}]})",
       "two cases are named \"A-small\": presentations[0] and presentations[1]; give one a \"label\""},
      {R"({"presentations": [{"kind": "A", "axes": {"themes": ["dark"]}}]})",
       "presentations[0]: unknown axis \"themes\""},
      {R"({"presentations": [{"kind": "A", "axes": {"appearances": ["dusk"]}}]})",
       "presentations[0]: appearance \"dusk\" is not one of light, dark,"},
      {R"({"presentations": [{"kind": "A", "frames": 3}]})", "with a previousState"},
      {R"({"presentations": [{"kind": "A", "tolerance": {"channel": 300}}]})", "channel (0-255)"},
      {R"({"presentations": [{"family": "small"}]})", "presentations[0] has no kind"},
      {R"({"presentations": []})", "non-empty \"presentations\""},
      {R"({"axes": {"scales": ["2"]}, "presentations": [{"kind": "A"}]})", "not a positive number"},
      {"{", "not JSON"},
  };
  for (const auto& [text, expected] : table) {
    auto cases = parseGoldenCases(text);
    ASSERT_FALSE(cases) << text;
    EXPECT_NE(cases.error().find(expected), std::string::npos) << cases.error();
  }
}

// Each test gets a new directory with cases.json already written for a streak of 12; a test that
// needs other cases writes a further file beside it.
class GoldensProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { writeCases("cases.json", casesWith(12)); }

  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the program is started on it.
  void writeCases(const std::string& name, const Json& cases) { std::ofstream(dir_ / name) << cases.dump(2); }

  // The golden directory is the same for each call within a test, so a verify compares with what
  // an earlier record left there, even when it is given another cases file. Later arguments in
  // extra follow the common ones.
  testing_support::ProcessResult goldens(const std::string& mode, const std::string& cases,
                                         std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "goldens", mode, "--cases", (dir_ / cases).string(), "--goldens", (dir_ / "goldens").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProgram("widget-host", args, {"TZ=UTC", "LANG=C.UTF-8"});
  }

  testing_support::TempDir dir_;
};

// The pixel box of the streak text ("N Days") in the layout dump of the medium widget drawn with `streak`.
std::vector<double> streakTextBox(const testing_support::TempDir& dir, int streak) {
  // The streak is in the file name, so calls for different streaks in one test do not share a
  // store.
  const auto store = dir / ("store-" + std::to_string(streak) + ".sqlite3");
  EXPECT_TRUE(platform::UserDefaults::open(kAppGroup, store, platform::UserDefaults::Access::readWrite)
                  .value()
                  ->set("current_streak", static_cast<std::int64_t>(streak)));
  auto run = runProgram("widget-host", {"layout", "DayStreakWidget", "--family", "medium", "--device",
                                        "iphone-6.1", "--now", "2026-12-16T09:00:00Z", "--time-zone",
                                        "Europe/Berlin", "--locale", "en_US", "--store", store.string()});
  std::vector<double> box;
  // A std::function rather than an auto lambda, because the search calls itself by name for the
  // children.
  std::function<void(const Json&)> find = [&](const Json& node) {
    // is_object() has to come first, since value() throws on anything but an object. The text is
    // compared whole, so a streak of 7 matches "7 Days" and not "17 Days".
    const bool streakText = node.is_object() && node.value("kind", "") == "text" &&
                            node["text"].is_string() &&
                            node["text"].get<std::string>() == std::to_string(streak) + " Days";
    if (streakText) {
      // Layout frames are scaled by 3 to picture pixels, and the callers read the four numbers as
      // x, y, width and height. A second matching node would append four more, which the callers'
      // size checks catch.
      for (const auto& value : node["frame"]) box.push_back(value.get<double>() * kScale);
    }
    // Iterating a plain JSON value such as a number yields that value itself, so without this
    // check the recursion would not end.
    if (node.is_structured())
      for (const auto& child : node) find(child);
  };
  find(*platform::parseJson(run.out));
  return box;
}

TEST_F(GoldensProgramTest, AChangedStreakFailsWithADiffBoxOverTheNumber) {
  auto recorded = goldens("record", "cases.json");
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_EQ(goldens("verify", "cases.json").status, 0);

  // The streak is not part of a case's name, so the changed cases are compared with the goldens
  // recorded for 12.
  writeCases("changed.json", casesWith(7));
  auto verified = goldens("verify", "changed.json");
  EXPECT_EQ(verified.status, 1) << verified.err;
  // "FAIL <file>: N of M pixels differ in x L-R, y T-B (A allowed); see <actual>, <diff>"
  const std::regex line("FAIL " + kMedium +
                        R"(\.png: (\d+) of \d+ pixels differ in x (\d+)-(\d+), y (\d+)-(\d+))");
  // Group 1 is the number of differing pixels, groups 2 and 3 are the left and right edges, groups
  // 4 and 5 the top and bottom.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(verified.out, match, line)) << verified.out;
  EXPECT_GT(std::stol(match[1]), 100);
  const double left = std::stod(match[2]), right = std::stod(match[3]);
  const double top = std::stod(match[4]), bottom = std::stod(match[5]);
  // The boxes come from separate layout runs and not from the pictures, so they check the reported
  // box independently.
  const auto before = streakTextBox(dir_, 12), after = streakTextBox(dir_, 7);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  // Only the streak text changed: the box starts at the number and stays within the wider of the texts.
  EXPECT_NEAR(left, before[0], 3);
  // The few pixels of slack allow for glyph edges that reach slightly outside the layout frame.
  EXPECT_LE(right, before[0] + std::max(before[2], after[2]) + 2);
  EXPECT_GE(top, before[1] - 2);
  EXPECT_LE(bottom, before[1] + before[3] + 2);
  // A lower bound as well: a box of a few stray pixels inside the text would satisfy the limits
  // above.
  EXPECT_GT(bottom - top, before[3] / 2);
  // The lock screen also shows the streak, so the activity fails too; both leave actual and diff pictures.
  EXPECT_NE(verified.out.find("FAIL FinishLessonActivityAttributes-lock-screen"), std::string::npos);
  // The pictures of failed cases go to a directory beside the goldens, named after it with
  // "-failures" added.
  const auto failures = dir_ / "goldens-failures";
  auto actual = testing_support::readPng(failures / (kMedium + ".actual.png"));
  auto diff = testing_support::readPng(failures / (kMedium + ".diff.png"));
  ASSERT_TRUE(actual && diff);
  EXPECT_EQ(diff->width, actual->width);
  // The diff marks exactly the differing pixels in magenta, all of them inside the box.
  long magenta = 0, outside = 0;
  for (int y = 0; y < diff->height; ++y) {
    for (int x = 0; x < diff->width; ++x) {
      // Pixels are stored row by row as alpha, red, green, blue, so 0xffff00ff is opaque magenta.
      // The cast comes before the multiplication so that the index is computed in std::size_t.
      if (diff->pixels[static_cast<std::size_t>(y) * diff->width + x] != 0xffff00ffu) continue;
      ++magenta;
      // Both ends of the reported ranges belong to the box, so a pixel at x equal to right still
      // counts as inside.
      outside += x < left || x > right || y < top || y > bottom ? 1 : 0;
    }
  }
  // Equality ties the picture to the message: the diff marks as many pixels as the FAIL line
  // reports.
  EXPECT_EQ(magenta, std::stol(match[1]));
  EXPECT_EQ(outside, 0);
}

// Changes of the size anti-aliasing makes (a few channel steps, a few edge pixels) pass the defaults; a
// presentation that allows no differing pixel catches the same change.
TEST_F(GoldensProgramTest, AnAntiAliasingSizedChangePassesUnderTheDefaults) {
  ASSERT_EQ(goldens("record", "cases.json").status, 0);
  const auto file = dir_ / "goldens" / (kMedium + ".png");
  auto picture = testing_support::readPng(file);
  ASSERT_TRUE(picture);
  for (std::size_t k = 0; k < 2000; ++k) picture->pixels[k * 97 % picture->pixels.size()] -= 0x000a0a0au;
  for (std::size_t k = 0; k < 60; ++k) picture->pixels[k * 7919 % picture->pixels.size()] ^= 0x00606060u;
  const auto written = platform::codecs::writePng(*picture, file);
  ASSERT_TRUE(written) << written.error();
  auto verified = goldens("verify", "cases.json");
  EXPECT_EQ(verified.status, 0) << verified.out;

  Json strict = casesWith(12);
  strict["presentations"][0]["tolerance"] = {{"ratio", 0}};
  writeCases("strict.json", strict);
  verified = goldens("verify", "strict.json");
  EXPECT_EQ(verified.status, 1);
  EXPECT_NE(verified.out.find(kMedium + ".png: 60 of"), std::string::npos) << verified.out;
}

TEST_F(GoldensProgramTest, AMissingGoldenFailsUnlessRecordMissingAndOnlyPicksCases) {
  // Nothing has been recorded yet, so verifying has to fail rather than accept the picture it has
  // just drawn.
  auto verified = goldens("verify", "cases.json");
  EXPECT_EQ(verified.status, 1);
  EXPECT_NE(verified.out.find("FAIL " + kMedium + ".png"), std::string::npos) << verified.out;

  // The pattern selects the widget alone. Its golden is recorded on the spot and the case counts
  // as verified, so the run ends with status 0.
  auto only = goldens("verify", "cases.json", {"--record-missing", "--only", "DayStreak*"});
  EXPECT_EQ(only.status, 0) << only.err;
  EXPECT_EQ(only.out, "1 cases verified, 0 failed\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "goldens" / (kMedium + ".png")));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "goldens" / "fingerprint.json"));
  // Without --record-missing this passes only because the run before has left the golden on disk.
  EXPECT_EQ(goldens("verify", "cases.json", {"--only", "DayStreak*"}).status, 0);
  EXPECT_EQ(goldens("verify", "cases.json").status, 1);  // the activity's golden is still missing

  // Status 2 stands for a run that could not be carried out as asked, apart from status 1 for
  // pictures that fail. A pattern without a match belongs here, since it would otherwise verify
  // nothing and look like a success.
  auto none = goldens("verify", "cases.json", {"--only", "Nothing*"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("--only \"Nothing*\" matches no case"), std::string::npos) << none.err;
  Json unknown = casesWith(12);
  // The presentation's own device list takes the place of the file's. The error names the expanded
  // case, so the reader can tell which combination is at fault.
  unknown["presentations"][0]["axes"] = {{"devices", {"iphone-1"}}};
  writeCases("unknown.json", unknown);
  auto bad = goldens("verify", "unknown.json");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("DayStreakWidget-medium-iphone-1-"), std::string::npos) << bad.err;
  Json undated = casesWith(12);
  // Without an instant the picture would depend on the time of the run, so the case is refused.
  // The name now ends with the time zone, which is why the expected text has "has no instant"
  // right behind it.
  undated["axes"].erase("instants");
  writeCases("undated.json", undated);
  auto wallClock = goldens("verify", "undated.json");
  EXPECT_EQ(wallClock.status, 2);
  EXPECT_NE(wallClock.err.find("-Europe_Berlin has no instant"), std::string::npos) << wallClock.err;
}

// A host set up to draw differently if anything read its configuration: fontconfig's files (hinting,
// sub-pixel order, no anti-aliasing, a serif face put ahead of every family, and an extra folder of faces),
// Japanese locale variables (fontconfig's and Pango's default language) and another time zone.
std::vector<std::string> hostileEnvironment(const testing_support::TempDir& dir) {
  const auto config = dir / "hostile-fonts.conf";
  std::ofstream(config) << R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>
<dir>/usr/share/fonts</dir><dir>)"
                        << (dir / "more-fonts").string() << R"(</dir>
<match target="pattern"><edit name="family" mode="prepend" binding="strong"><string>DejaVu Serif</string></edit>
<edit name="lang" mode="assign"><string>ja</string></edit></match>
<match target="font"><edit name="hinting" mode="assign"><bool>true</bool></edit>
<edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
<edit name="antialias" mode="assign"><bool>false</bool></edit>
<edit name="rgba" mode="assign"><const>rgb</const></edit></match></fontconfig>)";
  // copy_file does not create folders, so this one has to exist first. The configuration above
  // merely names its path, which is why it can be written earlier.
  std::filesystem::create_directories(dir / "more-fonts");
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                             dir / "more-fonts" / "a.ttf");
  return {"FONTCONFIG_FILE=" + config.string(),
          "FONTCONFIG_PATH=" + dir.path().string(),
          "FC_LANG=ja",
          "LANG=ja_JP.UTF-8",
          "LC_ALL=ja_JP.UTF-8",
          "LANGUAGE=ja",
          "TZ=Asia/Tokyo",
          "XDG_CACHE_HOME=" + (dir / "cache").string()};
}

// The committed example, recorded on one worker and recorded again on three in a hostile environment: each
// worker draws with its own fonts, nothing is read from the host's font configuration or locale, and every
// picture (transition frames included) matches to the byte.
TEST_F(GoldensProgramTest, TheSameCasesGiveTheSameBytesOnAnyWorkersAndHost) {
  const auto example = sourceTree() / "resources/demo/goldens.json";
  // This run gets no environment of its own, and the second gets the hostile one, so worker count
  // and host settings change together.
  auto recorded = runProgram("widget-host", {"goldens", "record", "--cases", example.string(), "--goldens",
                                             (dir_ / "one").string(), "--workers", "1"});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  auto hostile = runProgram("widget-host",
                            {"goldens", "record", "--cases", example.string(), "--goldens",
                             (dir_ / "three").string(), "--workers", "3"},
                            hostileEnvironment(dir_));
  ASSERT_EQ(hostile.status, 0) << hostile.err;
  std::size_t pictures = 0;
  // fingerprint.json is in this directory too, so the recorded font hashes have to agree as well
  // as the pictures. A file missing from the second directory reads as empty and fails the
  // comparison.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "one")) {
    ++pictures;
    EXPECT_EQ(readFile(entry.path()), readFile(dir_ / "three" / entry.path().filename())) << entry.path();
  }
  // Ten single pictures, three frames and the fingerprint: 10 + 3 + 1 = 14. The number guards
  // against a loop over too few files and has to follow any change to the example's cases.
  EXPECT_EQ(pictures, 14u);  // 11 cases, one of them a transition of 3 frames, and fingerprint.json
}

// A bundle whose substitutions point at a copy of a face: changing that file is named before any pixel.
TEST_F(GoldensProgramTest, AChangedFontFileIsNamedByTheFingerprint) {
  const auto bundle = dir_ / "bundle";
  // The bundle is copied because its substitutions file is rewritten below; the source tree stays
  // as it was.
  std::filesystem::copy(sourceTree() / "resources", bundle, std::filesystem::copy_options::recursive);
  const auto face = dir_ / "Inter-Bold.otf";
  std::filesystem::copy_file("/usr/share/fonts/opentype/inter/Inter-Bold.otf", face);
  auto substitutions = *platform::parseJson(readFile(bundle / "Fonts" / "substitutions.json"));
  // file is a reference, so the assignment changes the entry inside the JSON. The slash in the
  // suffix keeps a face whose name merely ends in the same letters from matching.
  for (auto& file : substitutions["fontFiles"])
    if (file.get<std::string>().ends_with("/Inter-Bold.otf")) file = face.string();
  std::ofstream(bundle / "Fonts" / "substitutions.json") << substitutions.dump(2);

  ASSERT_EQ(goldens("record", "cases.json", {"--resources", bundle.string()}).status, 0);
  // A first verify with nothing changed must print no error, which shows that the message below
  // comes from the added byte.
  EXPECT_EQ(goldens("verify", "cases.json", {"--resources", bundle.string()}).err, "");
  // Append mode keeps the font and adds a single zero byte at its end, enough to change the hash
  // of the file.
  std::ofstream(face, std::ios::app) << '\0';
  auto verified = goldens("verify", "cases.json", {"--resources", bundle.string()});
  EXPECT_EQ(verified.err, "widget-host: fingerprint: font " + face.string() + " changed\n");
}

// The fallback chain's files are hashed like the bundle's: a changed one is named, and so is one that is
// gone; the real fingerprint lists every pinned file.
TEST(GoldenFingerprintTest, NamesAChangedOrMissingFallbackFont) {
  testing_support::TempDir dir;
  const auto bundle = sourceTree() / "resources";
  const auto arabic = dir / "NotoSansArabic-Regular.ttf", emoji = dir / "NotoColorEmoji.ttf";
  std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", arabic);
  std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", emoji);
  const Json before = platform::host_drawing::currentFingerprint(bundle, {arabic, emoji});
  std::ofstream(arabic, std::ios::in | std::ios::out | std::ios::binary).put('\x7f');  // one byte, same size
  std::filesystem::remove(emoji);
  EXPECT_EQ(platform::host_drawing::fingerprintChanges(
                before, platform::host_drawing::currentFingerprint(bundle, {arabic, emoji})),
            (std::vector<std::string>{"font " + emoji.string() + " is missing or unreadable",
                                      "font " + arabic.string() + " changed"}));
  EXPECT_EQ(platform::host_drawing::currentFingerprint(bundle, {arabic, emoji})["fonts"][emoji.string()],
            "unreadable");

  const Json real =
      platform::host_drawing::currentFingerprint(bundle, platform::drawing::pinnedFallbackFiles());
  for (const auto& file : platform::drawing::pinnedFallbackFiles()) {
    ASSERT_TRUE(real["fonts"].contains(file.string())) << file;
    EXPECT_NE(real["fonts"][file.string()], "unreadable") << file;
  }
}

// The JUnit file as a reader takes it: libxml2 parses it, one testcase per case, the failure on the one
// whose golden was changed.
TEST_F(GoldensProgramTest, JunitOutputParsesAndTheReportHoldsThePictures) {
  ASSERT_EQ(goldens("record", "cases.json").status, 0);
  Json changed = casesWith(12);
  changed["presentations"][0]["store"]["current_streak"] = 13;
  writeCases("changed.json", changed);
  const auto junit = dir_ / "junit.xml";
  auto verified =
      goldens("verify", "changed.json", {"--junit", junit.string(), "--report", (dir_ / "report").string()});
  EXPECT_EQ(verified.status, 1);

  const std::string text = readFile(junit);
  xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "junit.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(document, nullptr) << text;
  auto attribute = [](xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
  };
  auto children = [](xmlNodePtr node, const std::string& name) {
    std::vector<xmlNodePtr> found;
    for (xmlNodePtr child = node->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name))
        found.push_back(child);
    return found;
  };
  xmlNodePtr root = xmlDocGetRootElement(document);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(root->name)), "testsuites");
  auto suites = children(root, "testsuite");
  ASSERT_EQ(suites.size(), 1u);
  EXPECT_EQ(attribute(suites[0], "tests"), "2");
  EXPECT_EQ(attribute(suites[0], "failures"), "1");
  auto cases = children(suites[0], "testcase");
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(attribute(cases[0], "name"), kMedium);
  // Every parameter in the case's output, one line each, for readers that show it beside the case.
  const auto output = children(cases[0], "system-out");
  ASSERT_EQ(output.size(), 1u);
  xmlChar* parameters = xmlNodeGetContent(output[0]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(parameters)),
            "kind: DayStreakWidget\nfamily: medium\ndevice: iphone-6.1\nlocale: en_US\n"
            "timeZone: Europe/Berlin\ninstant: 2026-12-16T09:00:00Z\n");
  xmlFree(parameters);
  auto failures = children(cases[0], "failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(attribute(failures[0], "type"), "mismatch");
  EXPECT_NE(attribute(failures[0], "message").find("pixels differ in x"), std::string::npos);
  EXPECT_TRUE(children(cases[1], "failure").empty());
  xmlFreeDoc(document);

  const std::string report = readFile(dir_ / "report" / "index.html");
  EXPECT_NE(report.find("<h2>" + kMedium + " — mismatch</h2>"), std::string::npos);
  // The failures are listed before the first case, each linked to its section.
  const std::size_t summary =
      report.find("<ul class=\"summary\">\n<li><a href=\"#case-0\">" + kMedium + "</a> — ");
  ASSERT_NE(summary, std::string::npos) << report.substr(0, 2000);
  EXPECT_LT(summary, report.find("<section"));
  EXPECT_NE(report.find("<section id=\"case-0\" class=\"case failed\">"), std::string::npos);
  // golden, actual and diff side by side, plus the golden/actual toggle's two
  std::size_t pictures = 0;
  for (std::size_t at = 0; (at = report.find("src=\"data:image/png;base64,", at)) != std::string::npos; ++at)
    ++pictures;
  EXPECT_EQ(pictures, 5u);
}

// The JUnit file as the common JUnit schema (the one CI servers validate against) allows it: a testsuite
// holds testcases and then at most one system-out; a testcase holds failures, errors, skips and its output,
// never properties; no character XML cannot hold, whatever a case's label carries.
TEST(GoldenReportTest, JunitFollowsTheCommonSchemaWithAControlCharacterInALabel) {
  platform::host_drawing::GoldenCaseResult failed{
      "Widget-tap_here",
      Json{{"kind", "DayStreakWidget"}, {"label", "tap\x01here\x1b"}},
      "mismatch",
      0.5,
      {}};
  failed.pictures.push_back({"Widget-tap_here.png", false, "7 of 100 pixels differ\x02", {}, {}, {}});
  const platform::host_drawing::GoldenCaseResult passed{
      "Other", Json{{"kind", "DayStreakWidget"}}, "match", 0.1, {}};
  const std::string text =
      platform::host_drawing::junitXml({failed, passed}, {"fingerprint: font \x07 changed"});
  for (char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << text;
  xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "junit.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(document, nullptr) << text;
  auto elements = [](xmlNodePtr node) {
    std::vector<std::string> names;
    for (xmlNodePtr child = node->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) names.emplace_back(reinterpret_cast<const char*>(child->name));
    return names;
  };
  xmlNodePtr suite = xmlDocGetRootElement(document)->children;
  while (suite && suite->type != XML_ELEMENT_NODE) suite = suite->next;
  ASSERT_NE(suite, nullptr);
  EXPECT_EQ(elements(suite), (std::vector<std::string>{"testcase", "testcase", "system-out"}));
  std::vector<std::vector<std::string>> caseChildren;
  for (xmlNodePtr child = suite->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE &&
        std::string(reinterpret_cast<const char*>(child->name)) == "testcase")
      caseChildren.push_back(elements(child));
  EXPECT_EQ(caseChildren, (std::vector<std::vector<std::string>>{{"failure", "system-out"}, {"system-out"}}));
  EXPECT_NE(text.find("<system-out>kind: DayStreakWidget\nlabel: taphere\n</system-out>"), std::string::npos)
      << text;
  xmlFreeDoc(document);
}

}  // namespace
