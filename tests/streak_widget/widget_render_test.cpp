#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "platform/drawing/renderer.h"
#include "platform/foundation/json.h"
#include "platform/foundation/localization.h"
#include "platform/foundation/user_defaults.h"
#include "streak/streak_store.h"
#include "tests/streak_widget/entry_view_support.h"
#include "tests/support/golden.h"
#include "tests/support/mirrored_layout.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace streak_widget {
namespace {

using platform::Json;
using platform::widgets::WidgetFamily;
using platform::widgets::WidgetPresentation;
using streak::StreakDateModel;
using testing_support::runProgram;
using testing_support::TempDir;
using namespace streak_widget_test;

// The weekday letters of the strip in the locale's own script, each drawn by a real face: the bundle's for
// Latin, Greek and Cyrillic, the fallback chain's by script for the rest, the CJK face of the locale's
// language for Han.
TEST(StreakWidgetFonts, WeekdayLettersOfEveryLocaleHaveNoMissingGlyph) {
  struct Case {
    const char* locale;
    const char* face;  // draws the first letter, asked in Medium: Noto's nearer weight is Regular
  };
  const Case cases[] = {
      {"en_US", "Inter-Medium"},
      {"ru_RU", "Inter-Medium"},
      {"el_GR", "Inter-Medium"},
      {"he_IL", "NotoSansHebrew-Regular"},
      {"ar_EG", "NotoSansArabic-Regular"},
      {"fa_IR", "NotoSansArabic-Regular"},
      {"zh_CN", "NotoSansCJKsc-Regular"},
      {"zh_TW", "NotoSansCJKtc-Regular"},
      {"ja_JP", "NotoSansCJKjp-Regular"},
      {"ko_KR", "NotoSansCJKkr-Regular"},
      {"hi_IN", "NotoSansDevanagari-Regular"},
      {"bn_BD", "NotoSansBengali-Regular"},
      {"ta_IN", "NotoSansTamil-Regular"},
      {"th_TH", "NotoSansThai-Regular"},
      {"am_ET", "NotoSansEthiopic-Regular"},
      {"km_KH", "NotoSansKhmer-Regular"},
      {"my_MM", "NotoSansMyanmar-Regular"},
      {"ka_GE", "NotoSansGeorgian-Regular"},
      {"hy_AM", "NotoSansArmenian-Regular"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // An app localized into the locale's language, so that the week is named in its script (an app without
    // that localization runs in English).
    platform::ui::Bundle::main();
    platform::setAppLocalizations({{c.locale}, "en"});
    setDevice("2026-03-25T18:00", "Europe/Berlin", c.locale);
    WidgetPresentation presentation;
    presentation.family = WidgetFamily::systemMedium;
    const Json dump = dumpWidget({at("2026-03-25T18:00"), 2, {}}, presentation);
    const auto textNodes = nodes(dump, [](const Json& n) { return n.contains("text"); });
    ASSERT_EQ(textNodes.size(), 9u);
    for (const auto& node : textNodes) {
      EXPECT_EQ(node["missingGlyphs"], 0) << node["text"];
      EXPECT_FALSE(node["text"].get<std::string>().empty());
    }
    EXPECT_EQ(textNodes[2]["runs"].at(0)["font"]["drawn"], c.face) << textNodes[2]["text"];
  }
  platform::setDeviceSettings({});
  platform::ui::Bundle::setMainBundlePath(platform::ui::Bundle::mainBundlePath());
}

TEST(WidgetHostRender, EntryInEffectIsTheLastStartedElseTheFirst) {
  using platform::Date;
  const platform::widgets::AnyTimeline timeline{{{Date(100), {}}, {Date(200), {}}}, {}};
  const std::pair<double, double> cases[] = {{50, 100}, {100, 100}, {199, 100}, {200, 200}, {1e9, 200}};
  for (const auto& [now, shown] : cases) {
    EXPECT_EQ(platform::widgets::entryInEffect(timeline, Date(now))->date, Date(shown)) << now;
  }
  EXPECT_FALSE(platform::widgets::entryInEffect({}, Date(0)));
}

// A store as the containing app writes it.
std::string writeStore(const TempDir& dir, std::int64_t streak, const std::string& completedStreaksJson) {
  const auto file = dir / "store.sqlite3";
  auto defaults = platform::UserDefaults::open(streak::appGroupIdentifier(), file,
                                               platform::UserDefaults::Access::readWrite)
                      .value();
  EXPECT_TRUE(defaults->set(streak::StreakStore::kCurrentStreakKey, streak));
  platform::Data bytes;
  for (char c : completedStreaksJson) bytes.push_back(static_cast<std::byte>(c));
  EXPECT_TRUE(defaults->set(streak::StreakStore::kCompletedStreaksKey, bytes));
  return file.string();
}

std::vector<std::string> deviceArgs(const std::string& store) {
  return {"--now", "2026-03-25T18:00", "--time-zone", "Europe/Berlin", "--locale", "en_US", "--store", store};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using testing_support::readFile;

TEST(WidgetHostRender, LayoutPrintsTheDumpOfTheEntryInEffectFromTheStore) {
  TempDir dir;
  // 2026-03-25 08:00 UTC (Unix 1774425600) is 09:00 in Berlin: today is completed.
  const std::string store = writeStore(dir, 7, R"([{"date": 796118400, "isStreakFreeze": false}])");
  const auto small =
      runProgram("widget-host", std::vector<std::string>{"layout", "DayStreakWidget", "--family", "small"} +
                                    deviceArgs(store));
  ASSERT_EQ(small.status, 0) << small.err;
  const Json dump = Json::parse(small.out);
  EXPECT_EQ(dump["kind"], "DayStreakWidget");
  EXPECT_EQ(dump["family"], "systemSmall");
  EXPECT_EQ(dump["device"], "iphone-6.1");
  EXPECT_EQ(dump["systemVersion"], "17.0");
  EXPECT_EQ(dump["entryDate"], "2026-03-25T18:00:00.000+01:00");
  EXPECT_EQ(dump["size"], Json::parse("[158, 158]"));
  EXPECT_EQ(dump["link"], "zudovuzur://widgetTapped");
  EXPECT_EQ(texts(dump), (std::vector<std::string>{"Your\nStreak", "7", "Days"}));
  EXPECT_EQ(
      nodes(dump, [](const Json& n) { return n.contains("image") && n["frame"][2] == 36; }).at(0)["image"],
      "streak_icon");

  // A larger phone, drawn for system 16: its own sizes and no margins.
  const auto medium =
      runProgram("widget-host", std::vector<std::string>{"layout", "--family", "medium", "--device",
                                                         "iphone-6.7", "--os-version", "16.4"} +
                                    deviceArgs(store));
  ASSERT_EQ(medium.status, 0) << medium.err;
  const Json wide = Json::parse(medium.out);
  EXPECT_EQ(wide["size"], Json::parse("[364, 170]"));
  EXPECT_EQ(wide["contentMargin"], 0);
  EXPECT_EQ(wide["systemVersion"], "16.4");
  const auto shown = texts(wide);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 2),
            (std::vector<std::string>{"Your Streak", "7 Days"}));
  EXPECT_EQ(shown.size(), 9u);
}

TEST(WidgetHostRender, WritesPngSvgAndPdfByExtension) {
  TempDir dir;
  const std::string store = writeStore(dir, 1, "[]");
  const auto png = dir / "small.png";
  auto result = runProgram("widget-host",
                           std::vector<std::string>{"render", "DayStreakWidget", "--family", "small", "--out",
                                                    png.string(), "--device", "iphone-6.7", "--scale", "2"} +
                               deviceArgs(store));
  ASSERT_EQ(result.status, 0) << result.err;
  auto pixels = testing_support::readPng(png);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 340);
  EXPECT_EQ(pixels->height, 340);
  // The container background reaches the corner pixel, beneath the margins: opaque #6EB773.
  EXPECT_EQ(pixels->pixels[0], 0xFF6EB773u);

  result = runProgram("widget-host", std::vector<std::string>{"render", "--family", "medium", "--out",
                                                              (dir / "medium.PNG").string()} +
                                         deviceArgs(store));
  ASSERT_EQ(result.status, 0) << result.err;
  pixels = testing_support::readPng(dir / "medium.PNG");
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 1014);
  EXPECT_EQ(pixels->height, 474);

  for (const char* name : {"medium.svg", "medium.pdf"}) {
    result = runProgram("widget-host", std::vector<std::string>{"render", "--family", "medium", "--out",
                                                                (dir / name).string()} +
                                           deviceArgs(store));
    ASSERT_EQ(result.status, 0) << result.err;
  }
  EXPECT_NE(readFile(dir / "medium.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(readFile(dir / "medium.pdf").substr(0, 5), "%PDF-");
}

// A bundle folder in `dir` with the shipped fonts and nothing else; a test writes its own catalogue into it.
std::filesystem::path fontsOnlyBundle(const TempDir& dir) {
  const std::filesystem::path bundle = dir / "bundle";
  std::filesystem::create_directories(bundle);
  std::filesystem::copy(std::filesystem::path(COMPANION_SOURCE_DIR) / "resources" / "Fonts",
                        bundle / "Fonts");
  return bundle;
}

TEST(WidgetHostRender, ResourcesFolderReplacesTheBundle) {
  TempDir dir;
  const std::string store = writeStore(dir, 3, "[]");
  const std::filesystem::path bundle = fontsOnlyBundle(dir);
  // A team's catalogue: English and German only, so a French device runs in English, the development
  // language.
  std::ofstream(bundle / "Localizable.xcstrings")
      << R"({"sourceLanguage": "en", "version": "1.0", "strings": {
    "Your Streak": {"localizations": {"en": {"stringUnit": {"state": "translated", "value": "Streak!"}},
                                      "de": {"stringUnit": {"state": "translated", "value": "Serie!"}}}},
    "%lld Days": {"comment": "count", "localizations": {"en": {"variations": {"plural": {
        "one": {"stringUnit": {"state": "translated", "value": "%lld day in a row"}},
        "other": {"stringUnit": {"state": "translated", "value": "%lld days in a row"}}}}}}}}})";
  struct Case {
    std::vector<std::string> languages;
    const char* title;
    const char* count;
    const char* localization;
  };
  const Case cases[] = {
      {{}, "Streak!", "3 days in a row", "en"},
      {{"--languages", "fr,de"}, "Serie!", "3 Days", "de"},
      {{"--languages", "fr"}, "Streak!", "3 days in a row", "en"},
  };
  for (const Case& c : cases) {
    const auto result = runProgram("widget-host", std::vector<std::string>{"layout", "--family", "medium",
                                                                           "--resources", bundle.string()} +
                                                      c.languages + deviceArgs(store));
    ASSERT_EQ(result.status, 0) << result.err;
    const Json dump = Json::parse(result.out);
    EXPECT_EQ(texts(dump).at(0), c.title) << c.localization;
    EXPECT_EQ(texts(dump).at(1), c.count) << c.localization;
    EXPECT_EQ(dump["localization"], c.localization);
    // The folder has no Assets/: every image is missing, and nothing fails.
    auto images = nodes(dump, [](const Json& n) { return n.contains("image"); });
    ASSERT_FALSE(images.empty());
    for (const auto& image : images) EXPECT_EQ(image.value("missing", false), true);
  }
  // A catalogue that is not one is refused before anything is drawn.
  std::ofstream(bundle / "Localizable.xcstrings") << R"({"sourceLanguage": "en", "strings": {"A": 1}})";
  const auto refused = runProgram(
      "widget-host", std::vector<std::string>{"layout", "--resources", bundle.string()} + deviceArgs(store));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(R"(Localizable.xcstrings: strings."A": not an object)"), std::string::npos)
      << refused.err;
}

// A catalogue as Xcode writes it: a German phone shows the "iphone" case of a device variation and the
// plural inside it; a German entry that would not compile is refused with its place, never drawn.
TEST(WidgetHostRender, GermanPhoneShowsItsDeviceVariation) {
  TempDir dir;
  const std::string store = writeStore(dir, 3, "[]");
  const std::filesystem::path bundle = fontsOnlyBundle(dir);
  std::ofstream(bundle / "Localizable.xcstrings")
      << R"({"sourceLanguage": "en", "version": "1.0", "strings": {
    "Your Streak": {"localizations": {"de": {"variations": {"device": {
        "iphone": {"stringUnit": {"state": "translated", "value": "Deine Serie"}},
        "other": {"stringUnit": {"state": "translated", "value": "Deine Lernserie"}}}}}}},
    "%lld Days": {"localizations": {"de": {"variations": {"device": {
        "iphone": {"variations": {"plural": {
          "one": {"stringUnit": {"state": "translated", "value": "%lld Tag"}},
          "other": {"stringUnit": {"state": "translated", "value": "%lld Tage"}}}}},
        "other": {"stringUnit": {"state": "translated", "value": "%lld Tage in Folge"}}}}}}}}})";
  const std::vector<std::string> german = {"--languages", "de"};
  const auto result = runProgram("widget-host", std::vector<std::string>{"layout", "--family", "medium",
                                                                         "--resources", bundle.string()} +
                                                    german + deviceArgs(store));
  ASSERT_EQ(result.status, 0) << result.err;
  const Json dump = Json::parse(result.out);
  EXPECT_EQ(texts(dump).at(0), "Deine Serie");
  EXPECT_EQ(texts(dump).at(1), "3 Tage");
  std::ofstream(bundle / "Localizable.xcstrings")
      << R"({"sourceLanguage": "en", "strings": {"A": {"localizations": {"de": {"variations": {"width": {}}}}}}})";
  const auto refused =
      runProgram("widget-host", std::vector<std::string>{"layout", "--resources", bundle.string()} + german +
                                    deviceArgs(store));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(
      refused.err.find(
          R"(Localizable.xcstrings: strings."A".localizations.de.variations: "width" is not a variation kind)"),
      std::string::npos)
      << refused.err;
  // A fault in French only: a German phone never reads the French entries; `serve`, which answers in any
  // language, refuses it at start.
  std::ofstream(bundle / "Localizable.xcstrings")
      << R"({"sourceLanguage": "en", "strings": {"A": {"localizations": {
      "de": {"stringUnit": {"value": "x"}}, "fr": {"variations": {"width": {}}}}}}})";
  const auto germanRun =
      runProgram("widget-host", std::vector<std::string>{"layout", "--resources", bundle.string()} + german +
                                    deviceArgs(store));
  EXPECT_EQ(germanRun.status, 0) << germanRun.err;
  const auto served =
      runProgram("widget-host", {"serve", "--listen", "127.0.0.1:0", "--resources", bundle.string()});
  EXPECT_EQ(served.status, 2);
  EXPECT_NE(served.err.find(R"(strings."A".localizations.fr.variations: "width" is not a variation kind)"),
            std::string::npos)
      << served.err;
}

// A bundle whose fonts are missing lays text out with the fallback chain: real frames, real glyphs.
TEST(WidgetHostRender, BundleWithoutFontsDrawsWithTheFallbackChain) {
  TempDir dir;
  const std::string store = writeStore(dir, 3, "[]");
  std::filesystem::create_directories(dir / "no-fonts");
  std::filesystem::create_directories(dir / "empty-table" / "Fonts");
  std::ofstream(dir / "empty-table" / "Fonts" / "substitutions.json") << "{}";
  for (const char* bundle : {"no-fonts", "empty-table"}) {
    SCOPED_TRACE(bundle);
    const auto result = runProgram(
        "widget-host",
        std::vector<std::string>{"layout", "--family", "medium", "--resources", (dir / bundle).string()} +
            deviceArgs(store));
    ASSERT_EQ(result.status, 0) << result.err;
    const Json dump = Json::parse(result.out);
    const auto textNodes = nodes(dump, [](const Json& n) { return n.contains("text"); });
    ASSERT_EQ(textNodes.size(), 9u);
    for (const auto& node : textNodes) {
      EXPECT_LT(node["frame"][3].get<double>(), 40) << node["text"];
      EXPECT_EQ(node["missingGlyphs"], 0) << node["text"];
      EXPECT_EQ(node["runs"].at(0)["font"]["drawn"].get<std::string>().rfind("NotoSans-", 0), 0u)
          << node["runs"];
    }
    const auto png = dir / (std::string(bundle) + ".png");
    const auto render = runProgram(
        "widget-host", std::vector<std::string>{"render", "--family", "medium", "--out", png.string(),
                                                "--resources", (dir / bundle).string()} +
                           deviceArgs(store));
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(testing_support::readPng(png));
  }
}

// The appearance reaches the layout command's dump, and a tinted home screen is drawn for system 18.
TEST(WidgetHostRender, LayoutNamesTheAppearanceAndItsRenderingMode) {
  TempDir dir;
  const std::string store = writeStore(dir, 3, "[]");
  const std::pair<const char*, const char*> cases[] = {
      {"light", "fullColor"}, {"TINTED:#3366ff", "accented"}, {"standby-night", "vibrant"}};
  for (const auto& [appearance, mode] : cases) {
    const auto result = runProgram(
        "widget-host", std::vector<std::string>{"layout", "--appearance", appearance} + deviceArgs(store));
    ASSERT_EQ(result.status, 0) << result.err;
    const Json dump = Json::parse(result.out);
    EXPECT_EQ(dump["appearance"], appearance == std::string("TINTED:#3366ff") ? "tinted:3366FF" : appearance);
    EXPECT_EQ(dump["renderingMode"], mode);
    EXPECT_EQ(dump["systemVersion"], appearance == std::string("TINTED:#3366ff") ? "18.0" : "17.0");
  }
}

// Each appearance as the platform has it: StandBy, by day and by night, shows small widgets only; tinted
// home screens came with system 18 and StandBy with 17, each drawn for that system when none is given and
// refused on an earlier one.
TEST(WidgetHostRender, EachAppearanceShowsItsFamiliesFromItsFirstSystem) {
  TempDir dir;
  const std::string store = writeStore(dir, 3, "[]");
  struct Case {
    const char* appearance;
    bool showsMedium;
    const char* drawnFor;  // without --os-version
    bool on16;             // drawn for system 16.4
  };
  const Case cases[] = {
      {"light", true, "17.0", true},           {"dark", true, "17.0", true},
      {"tinted", true, "18.0", false},         {"standby", false, "17.0", false},
      {"standby-night", false, "17.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appearance);
    const std::vector<std::string> shown{"layout", "--appearance", c.appearance};
    const auto small =
        runProgram("widget-host", shown + std::vector<std::string>{"--family", "small"} + deviceArgs(store));
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(Json::parse(small.out)["systemVersion"], c.drawnFor);
    const auto medium =
        runProgram("widget-host", shown + std::vector<std::string>{"--family", "medium"} + deviceArgs(store));
    EXPECT_EQ(medium.status, c.showsMedium ? 0 : 2) << medium.err;
    if (!c.showsMedium) {
      EXPECT_EQ(medium.err, "widget-host: StandBy shows small widgets only, not the family \"medium\"\n");
    }
    const auto old = runProgram("widget-host",
                                shown + std::vector<std::string>{"--os-version", "16.4"} + deviceArgs(store));
    EXPECT_EQ(old.status, c.on16 ? 0 : 2) << old.err;
    if (!c.on16) {
      EXPECT_EQ(old.err, "widget-host: --appearance " + std::string(c.appearance) + " needs system " +
                             c.drawnFor + " or later, not 16.4\n");
    }
  }
}

TEST(WidgetHostRender, RefusesBadRequestsWithStatus2) {
  TempDir dir;
  const std::string store = writeStore(dir, 3, "[]");
  const std::string out = (dir / "w.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"render", "--family", "small", "--out", (dir / "w.gif").string()}, "must end in .png, .svg or .pdf"},
      {{"render", "--family", "small", "--out", (dir / "w").string()}, "must end in .png, .svg or .pdf"},
      {{"render", "--family", "tiny", "--out", out}, "unknown family \"tiny\""},
      {{"layout", "--family", "large"},
       "does not offer the family \"large\" (it offers systemSmall, systemMedium)"},
      {{"layout", "--device", "pager"},
       "unknown device \"pager\" (known: iphone-6.1, iphone-6.7, iphone-11, iphone-se)"},
      {{"layout", "--os-version", "seventeen"}, "is not a version"},
      {{"layout", "--os-version", "17.0.1.2"}, "is not a version"},
      {{"render", "--out", out, "--scale", "0"}, "--scale must be from 0.1 to 8, not 0"},
      {{"render", "--out", out, "--scale", "1e-300"}, "--scale must be from 0.1 to 8, not 1e-300"},
      {{"render", "--out", out, "--scale", "100"}, "--scale must be from 0.1 to 8, not 100"},
      {{"layout", "--resources", (dir / "nowhere").string()}, "is not a folder"},
      {{"layout", "NoSuchWidget"}, "unknown kind \"NoSuchWidget\""},
      {{"render", "--family", "small"}, "--out"},
      {{"layout", "--appearance", "sepia"},
       "--appearance \"sepia\" is not one of light, dark, tinted[:RRGGBB], standby, standby-night"},
      {{"layout", "--appearance", "tinted:12345"}, "--appearance \"tinted:12345\" is not one of"},
      {{"layout", "--appearance", "tinted", "--os-version", "17.4"},
       "--appearance tinted needs system 18.0 or later, not 17.4"},
      {{"layout", "--appearance", "standby-night", "--os-version", "16.4"},
       "--appearance standby-night needs system 17.0 or later, not 16.4"},
      {{"layout", "--appearance", "standby", "--family", "medium"},
       "StandBy shows small widgets only, not the family \"medium\""},
  };
  for (const Case& c : cases) {
    const auto result = runProgram("widget-host", c.args + deviceArgs(store));
    EXPECT_EQ(result.status, 2) << c.args[0] << " " << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (c.args[1] == "--appearance") {
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The medium widget's 8 x 1-point marks of the open days, drawn at 3x: laid out they start at 124.165 pt
// (372.495 px), which painted four blended rows (about 50/100/100/50 %); on the pixel grid each is three
// whole rows of white with the capsule's fill untouched right above and below.
TEST(StreakWidgetPixels, MediumDayMarksAreThreeCrispRowsAt3x) {
  setDevice("2026-03-25T18:00", "Europe/Berlin", "en_GB");
  const StreakEntry entry{at("2026-03-25T18:00"), 2, {StreakDateModel{at("2026-03-23T20:00"), false}}};
  WidgetPresentation presentation;
  presentation.family = WidgetFamily::systemMedium;
  ASSERT_EQ(presentation.displayScale, 3);
  const platform::ui::LayoutResult result =
      platform::widgets::layoutWidgetContent(dayStreakWidgetContent(entry), presentation);
  const platform::codecs::DecodedImage pixels = platform::drawing::renderPixels(result, 3);
  auto pixel = [&](int x, int y) {
    return pixels.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width) +
                         static_cast<std::size_t>(x)];
  };
  std::vector<const platform::ui::LayoutNode*> marks;
  std::function<void(const platform::ui::LayoutNode&)> find = [&](const platform::ui::LayoutNode& node) {
    if (node.kind == platform::ui::LayoutNodeKind::shape && std::abs(node.frame.width() - 8) < 1e-6 &&
        std::abs(node.frame.height() - 1) < 1e-6)
      marks.push_back(&node);
    for (const auto& child : node.children) find(child);
  };
  find(result.root);
  ASSERT_EQ(marks.size(), 5u);  // Tuesday and Thursday to Sunday: open, not today
  constexpr std::uint32_t kWhite = 0xFFFFFFFF;
  for (const auto* mark : marks) {
    const double top = mark->frame.y() * 3;
    ASSERT_NEAR(top, std::round(top), 1e-6) << mark->frame.y();
    const int row = static_cast<int>(std::lround(top));
    const int column = static_cast<int>(std::lround((mark->frame.x() + 4) * 3));
    SCOPED_TRACE(testing::Message() << "mark at row " << row << ", column " << column);
    for (int y = row; y < row + 3; ++y) EXPECT_EQ(pixel(column, y), kWhite) << "row " << y;
    // Above and below: the capsule's fill as two rows further off, not a blend with the mark.
    EXPECT_EQ(pixel(column, row - 1), pixel(column, row - 2));
    EXPECT_EQ(pixel(column, row + 3), pixel(column, row + 4));
    EXPECT_NE(pixel(column, row - 1), kWhite);
  }
  platform::setDeviceSettings({});
}

// An Arabic localization lays both sizes out mirrored: the logo on the left, the strip from the right.
TEST(StreakWidgetRightToLeft, BothSizesMirrorTheirLeftToRightTwins) {
  const testing_support::ArabicTwinBundle bundle;
  const StreakEntry entry{at("2026-03-25T18:00"), 2, {StreakDateModel{at("2026-03-23T20:00"), false}}};
  for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
    WidgetPresentation presentation;
    presentation.family = family;
    std::map<std::string, platform::ui::LayoutResult> laidOut;
    for (const char* language : {"en", "ar"}) {
      setDevice("2026-03-25T18:00", "Africa/Cairo", "en_EG");
      platform::DeviceSettings settings = platform::deviceSettings();
      settings.languages = {language};
      platform::setDeviceSettings(settings);
      laidOut[language] = platform::widgets::layoutWidgetContent(dayStreakWidgetContent(entry), presentation);
    }
    EXPECT_FALSE(laidOut["en"].localization.rightToLeft);
    ASSERT_TRUE(laidOut["ar"].localization.rightToLeft);
    EXPECT_EQ(laidOut["ar"].localization.locale, "ar_EG");
    testing_support::expectMirroredTwin(laidOut["en"].root, laidOut["ar"].root, laidOut["en"].size.width,
                                        std::string(platform::widgets::familyName(family)));
  }
  platform::setDeviceSettings({});
}

}  // namespace
}  // namespace streak_widget
