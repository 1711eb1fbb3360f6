#include <gtest/gtest.h>

#include "platform/foundation/json.h"
#include "platform/ui/pixel_rounding.h"
#include "platform/ui/text_measurer.h"
#include "tests/streak_widget/entry_view_support.h"

namespace streak_widget {
namespace {

using platform::Json;
using platform::widgets::WidgetFamily;
using platform::widgets::WidgetPresentation;
using streak::StreakDateModel;
using namespace streak_widget_test;

// Fake text metrics (every character 0.5 × size wide, lines 1.2 × size apart), so frames can be worked out
// by hand; the goldens draw the real faces.
WidgetPresentation fakePresentation(WidgetFamily family,
                                    platform::ui::OperatingSystemVersion version = {17, 0, 0}) {
  // The default version 17 puts 16-point margins around the content. The background test passes
  // 16.4 to get the layout without them.
  WidgetPresentation presentation;
  presentation.family = family;
  presentation.systemVersion = version;
  presentation.textMeasurer = std::make_shared<platform::ui::FixedAdvanceTextMeasurer>();
  return presentation;
}

class EntryViewLayout : public ::testing::Test {
 protected:
  // Wednesday 25 March 2026, 18:00 in Berlin; en_GB weeks start on Monday the 23rd.
  void SetUp() override { setDevice("2026-03-25T18:00", "Europe/Berlin", "en_GB"); }
  // The settings are shared by the whole process, so without this the fixed clock would carry over
  // into tests that run later.
  void TearDown() override { platform::setDeviceSettings({}); }
};

// A frame is [x, y, width, height] in points. A missing node makes at() throw, which fails the
// test instead of reading past the end.
Json frameOf(const std::vector<Json>& found, std::size_t index) { return found.at(index)["frame"]; }

TEST_F(EntryViewLayout, SmallFramesOnA158PointWidgetWithMargins) {
  const Json dump = dumpWidget({at("2026-03-25T18:00"), 5, {}}, fakePresentation(WidgetFamily::systemSmall));
  EXPECT_EQ(dump["size"], Json::parse("[158, 158]"));
  EXPECT_EQ(dump["link"], "zudovuzur://widgetTapped");
  // The title wraps beside the logo (see below); the dump shows its lines.
  EXPECT_EQ(texts(dump), (std::vector<std::string>{"Your\nStreak", "5", "Days"}));

  auto textNodes = nodes(dump, [](const Json& n) { return n.contains("text"); });
  // 126 points between the margins; the logo takes 32, the leading padding 6, so "Your Streak" (99 wide at 18
  // points) wraps into two lines of 21.6 in the 88 left.
  EXPECT_EQ(frameOf(textNodes, 0), Json::parse("[22, 16, 54, 43.2]"));
  // The count column (28 wide: "Days" at 14 points) sits at the trailing edge, centred on the 48-point badge
  // row, which stands at the bottom margin.
  EXPECT_EQ(frameOf(textNodes, 1), Json::parse("[130, 95.2, 12, 28.8]"));
  EXPECT_EQ(frameOf(textNodes, 2), Json::parse("[114, 124, 28, 16.8]"));

  auto images = nodes(dump, [](const Json& n) { return n.contains("image"); });
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]["image"], "NovaluLogoSmall");
  // Laid out at 21.6 points, 64.8 pixels at 3x: on the pixel grid 65, 21.6667 points.
  EXPECT_EQ(frameOf(images, 0), Json::parse("[110, 21.6667, 32, 32]"));
  EXPECT_EQ(images[1]["image"], "streak_icon_gray");
  EXPECT_EQ(frameOf(images, 1), Json::parse("[22, 100, 36, 36]"));

  auto circles = nodes(dump, [](const Json& n) { return n.value("shape", "") == "circle"; });
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(frameOf(circles, 0), Json::parse("[16, 94, 48, 48]"));
  EXPECT_EQ(circles[0]["fill"], "#FEFEFE80");

  auto clips = nodes(dump, [](const Json& n) { return n.contains("clipShape"); });
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]["clipShape"]["cornerRadius"], 4);
  EXPECT_EQ(clips[1]["clipShape"]["cornerRadius"], 0);
}

TEST_F(EntryViewLayout, MediumFramesOnA338PointWidgetWithMargins) {
  const Json dump =
      dumpWidget({at("2026-03-25T18:00"), 12, {}}, fakePresentation(WidgetFamily::systemMedium));
  EXPECT_EQ(dump["size"], Json::parse("[338, 158]"));
  EXPECT_EQ(texts(dump),
            (std::vector<std::string>{"Your Streak", "12 Days", "M", "T", "W", "T", "F", "S", "S"}));

  auto textNodes = nodes(dump, [](const Json& n) { return n.contains("text"); });
  EXPECT_EQ(frameOf(textNodes, 0), Json::parse("[22, 16, 99, 21.6]"));
  EXPECT_EQ(textNodes[0]["font"]["asked"], "GothamSSm-Medium");
  // The column's default spacing below the title: the larger of the two texts' preferences, their line
  // height less their size (0.2 x 24 = 4.8 with these metrics), not the 8 between other views.
  EXPECT_EQ(frameOf(textNodes, 1), Json::parse("[22, 42.4, 84, 28.8]"));
  EXPECT_EQ(textNodes[1]["font"]["asked"], "GothamSSm-Bold");
  EXPECT_EQ(textNodes[1]["color"], "#FEFEFEFF");

  auto images = nodes(dump, [](const Json& n) { return n.contains("image"); });
  EXPECT_EQ(images.at(0)["image"], "NovaluLogoSmall");
  EXPECT_EQ(frameOf(images, 0), Json::parse("[290, 16, 32, 32]"));

  // Seven even shares of 306 points; each 28 × 53 capsule is centred in its share and in the 58.8 points left
  // below the 55.2-point header and the 12-point gap, its edges then on the 3x pixel grid (texts keep their
  // laid-out positions).
  auto capsules = nodes(dump, [](const Json& n) { return n.value("shape", "") == "capsule"; });
  ASSERT_EQ(capsules.size(), 14u);
  const double share = 306.0 / 7;
  const double capsuleTop = 16 + 55.2 + 12 + (58.8 - 53) / 2;  // 86.1
  auto onPixels = [](double points) { return platform::ui::roundedToPixelGrid(points, 3); };
  for (std::size_t day = 0; day < 7; ++day) {
    const Json frame = frameOf(capsules, 2 * day);
    EXPECT_NEAR(frame[0].get<double>(), onPixels(16 + share * static_cast<double>(day) + (share - 28) / 2),
                1e-3)
        << day;
    EXPECT_NEAR(frame[1].get<double>(), onPixels(capsuleTop), 1e-3);
    EXPECT_EQ(frame[2], 28);
    EXPECT_EQ(frame[3], 53);
    EXPECT_EQ(capsules[2 * day]["cornerRadius"], 14);
    EXPECT_EQ(frameOf(capsules, 2 * day + 1), frame);
    EXPECT_EQ(capsules[2 * day + 1]["stroke"]["lineWidth"], 2);
    EXPECT_EQ(capsules[2 * day + 1]["stroke"]["lineCap"], "butt");
  }
  // Within a capsule: the letter at the top, 6 below its edge; the mark centred in the lower half of the 41
  // points between the paddings (26-point icons overhang that half by 2.75 on each side).
  const double x0 = 16 + (share - 28) / 2;
  EXPECT_NEAR(frameOf(textNodes, 2)[0].get<double>(), x0 + (28 - 5.5) / 2, 1e-3);
  EXPECT_NEAR(frameOf(textNodes, 2)[1].get<double>(), capsuleTop + 6, 1e-3);
  EXPECT_EQ(textNodes[2]["font"]["size"], 11);
  auto marks = nodes(dump, [](const Json& n) {
    return n.contains("image") ? n["frame"][2] == 26
                               : n.value("shape", "") == "rectangle" && n["frame"][2] == 8;
  });
  ASSERT_EQ(marks.size(), 7u);
  EXPECT_NEAR(frameOf(marks, 0)[0].get<double>(), onPixels(x0 + 10), 1e-3);
  EXPECT_NEAR(frameOf(marks, 0)[1].get<double>(), onPixels(capsuleTop + 6 + 20.5 + 9.75), 1e-3);
  EXPECT_EQ(frameOf(marks, 0)[3], 1);
  EXPECT_NEAR(frameOf(marks, 2)[0].get<double>(), onPixels(x0 + 2 * share + 1), 1e-3);
  EXPECT_NEAR(frameOf(marks, 2)[1].get<double>(), onPixels(capsuleTop + 6 + 20.5 - 2.75), 1e-3);
}

// One cell as "fill outline mark": filled or clear capsule, outlined (today) or plain, the icon or the bar.
std::vector<std::string> cells(const Json& dump) {
  // Relies on two capsules for each mark, in the same day order. With no strip in the dump the
  // result is empty.
  auto capsules = nodes(dump, [](const Json& n) { return n.value("shape", "") == "capsule"; });
  auto marks = nodes(dump, [](const Json& n) {
    return n.contains("image") ? n["frame"][2] == 26
                               : n.value("shape", "") == "rectangle" && n["frame"][2] == 8;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const std::string fill = capsules.at(2 * i)["fill"];
    const std::string outline = capsules.at(2 * i + 1)["stroke"]["style"];
    const Json& mark = marks[i];
    std::string markName = mark.contains("image") ? mark["image"].get<std::string>() : "bar";
    if (!mark.contains("image")) {
      EXPECT_EQ(mark["fill"], "#FFFFFFFF");
    }
    // Only these two values are accepted, because the wording below would otherwise report an
    // unexpected colour as "clear" or "plain" and hide the mistake.
    EXPECT_TRUE(fill == "#FFFFFF26" || fill == "#00000000") << fill;
    EXPECT_TRUE(outline == "#FFFFFFFF" || outline == "#00000000") << outline;
    out.push_back(std::string(fill == "#FFFFFF26" ? "filled" : "clear") + " " +
                  (outline == "#FFFFFFFF" ? "outlined" : "plain") + " " + markName);
  }
  return out;
}

// The 36-point width leaves out the 32-point logo. Two matching icons also give "none", so a badge
// drawn twice fails the comparison.
std::string badge(const Json& smallDump) {
  auto icons = nodes(smallDump, [](const Json& n) { return n.contains("image") && n["frame"][2] == 36; });
  return icons.size() == 1 ? icons[0]["image"].get<std::string>() : "none";
}

TEST_F(EntryViewLayout, BadgeAndCellsFollowTheRecords) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> records;  // local time, freeze
    const char* badge;
    std::vector<std::string> cells;  // Monday to Sunday
  };
  const std::string pastBar = "filled plain bar", laterBar = "clear plain bar";
  // Today is the third cell. It gets the gray icon when it has no record, while other such days
  // get a bar. The midnight record checks that the day's first instant belongs to it. Friday's
  // record shows that a later day keeps its clear capsule but still shows its icon, and leaves
  // today's badge alone.
  const Case cases[] = {
      {"no record today",
       {{"2026-03-23T08:00", false}, {"2026-03-24T21:00", true}},
       "streak_icon_gray",
       {"filled plain streak_icon", "filled plain streak_icon_freeze", "filled outlined streak_icon_gray",
        laterBar, laterBar, laterBar, laterBar}},
      {"today completed",
       {{"2026-03-25T09:00", false}},
       "streak_icon",
       {pastBar, pastBar, "filled outlined streak_icon", laterBar, laterBar, laterBar, laterBar}},
      {"today frozen",
       {{"2026-03-25T00:00", true}},
       "streak_icon_freeze",
       {pastBar, pastBar, "filled outlined streak_icon_freeze", laterBar, laterBar, laterBar, laterBar}},
      // The first record of a day decides.
      {"two records today",
       {{"2026-03-25T07:00", false}, {"2026-03-25T08:00", true}},
       "streak_icon",
       {pastBar, pastBar, "filled outlined streak_icon", laterBar, laterBar, laterBar, laterBar}},
      {"a record on Friday",
       {{"2026-03-27T10:00", false}},
       "streak_icon_gray",
       {pastBar, pastBar, "filled outlined streak_icon_gray", laterBar, "clear plain streak_icon", laterBar,
        laterBar}},
      {"empty store",
       {},
       "streak_icon_gray",
       {pastBar, pastBar, "filled outlined streak_icon_gray", laterBar, laterBar, laterBar, laterBar}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The streak stays at 3 in all cases, even with an empty store, so the badge and cells can
    // only differ because of the records.
    StreakEntry entry{at("2026-03-25T18:00"), 3, {}};
    for (const auto& [local, freeze] : c.records)
      entry.completedStreaks.push_back(StreakDateModel{at(local), freeze});
    EXPECT_EQ(badge(dumpWidget(entry, fakePresentation(WidgetFamily::systemSmall))), c.badge);
    EXPECT_EQ(cells(dumpWidget(entry, fakePresentation(WidgetFamily::systemMedium))), c.cells);
  }
}

TEST_F(EntryViewLayout, CountAndPluralInBothFamilies) {
  struct Case {
    std::int64_t streak;
    std::vector<std::string> small;
    std::string medium;
  };
  // Only 1 takes the singular. Zero is plural, and a negative count is shown as it stands, not
  // raised to zero.
  const Case cases[] = {
      {0, {"0", "Days"}, "0 Days"},
      {1, {"1", "Day"}, "1 Day"},
      {2, {"2", "Days"}, "2 Days"},
      {-3, {"-3", "Days"}, "-3 Days"},
  };
  for (const Case& c : cases) {
    const StreakEntry entry{at("2026-03-25T18:00"), c.streak, {}};
    const auto small = texts(dumpWidget(entry, fakePresentation(WidgetFamily::systemSmall)));
    EXPECT_EQ(std::vector<std::string>(small.begin() + 1, small.end()), c.small) << c.streak;
    EXPECT_EQ(texts(dumpWidget(entry, fakePresentation(WidgetFamily::systemMedium))).at(1), c.medium)
        << c.streak;
  }
}

TEST_F(EntryViewLayout, WeekFollowsTheLocalesFirstWeekday) {
  struct Case {
    const char* now;
    const char* locale;
    std::string letters;
    std::size_t today;
  };
  // 22 March 2026 is a Sunday: the first column of the en_US week of the 22nd to the 28th, but the
  // last of the en_GB week of the 16th to the 22nd.
  const Case cases[] = {
      {"2026-03-25T18:00", "en_GB", "MTWTFSS", 2},
      {"2026-03-25T18:00", "en_US", "SMTWTFS", 3},
      // At the first instant of the day, today's date equals now: not in the future, so its capsule is
      // filled.
      {"2026-03-25T00:00", "en_US", "SMTWTFS", 3},
      {"2026-03-22T12:00", "en_US", "SMTWTFS", 0},
      {"2026-03-22T12:00", "en_GB", "MTWTFSS", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " " + c.locale);
    // Replaces the fixture's settings and has to come before at(), which reads the zone, and
    // before the view is built.
    setDevice(c.now, "Europe/Berlin", c.locale);
    const Json dump = dumpWidget({at(c.now), 2, {}}, fakePresentation(WidgetFamily::systemMedium));
    const auto shown = texts(dump);
    std::string letters;
    for (std::size_t i = 2; i < shown.size(); ++i) letters += shown[i];
    EXPECT_EQ(letters, c.letters);
    const auto row = cells(dump);
    ASSERT_EQ(row.size(), 7u);
    for (std::size_t day = 0; day < 7; ++day) {
      const std::string expected = day < c.today    ? "filled plain bar"
                                   : day == c.today ? "filled outlined streak_icon_gray"
                                                    : "clear plain bar";
      EXPECT_EQ(row[day], expected) << day;
    }
  }
}

TEST_F(EntryViewLayout, BackgroundIsTheContainersFrom17AndOrdinaryBefore) {
  const StreakEntry entry{at("2026-03-25T18:00"), 4, {}};
  for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
    const double width = family == WidgetFamily::systemSmall ? 158 : 338;
    const Json full = Json::array({0, 0, width, 158});

    const Json current = dumpWidget(entry, fakePresentation(family, {17, 0, 0}));
    auto container = nodes(current, [](const Json& n) { return n["kind"] == "containerBackground"; });
    ASSERT_EQ(container.size(), 1u);
    // The colour covers the whole widget although the content sits 16 points in.
    EXPECT_EQ(container[0]["children"][0]["kind"], "color");
    EXPECT_EQ(container[0]["children"][0]["fill"], "#6EB773FF");
    EXPECT_EQ(container[0]["children"][0]["frame"], full);
    // The container node keeps the frame of the content, 16 points in on each side, and only its
    // colour child reaches the edges.
    EXPECT_EQ(container[0]["frame"], Json::array({16, 16, width - 32, 126}));
    EXPECT_TRUE(nodes(current, [](const Json& n) { return n["kind"] == "background"; }).empty());

    const Json older = dumpWidget(entry, fakePresentation(family, {16, 4, 0}));
    EXPECT_TRUE(nodes(older, [](const Json& n) { return n["kind"] == "containerBackground"; }).empty());
    auto background = nodes(older, [](const Json& n) { return n["kind"] == "background"; });
    ASSERT_EQ(background.size(), 1u);
    // No automatic margins before 17: content and colour run edge to edge.
    EXPECT_EQ(background[0]["frame"], full);
    EXPECT_EQ(background[0]["children"][0]["fill"], "#6EB773FF");
    EXPECT_EQ(background[0]["children"][0]["frame"], full);
    // With no margin only the title's leading padding of 6 remains, where version 17 gives 16 + 6
    // = 22.
    EXPECT_EQ(nodes(older, [](const Json& n) { return n.contains("text"); }).at(0)["frame"][0], 6);
    EXPECT_EQ(older["link"], "zudovuzur://widgetTapped");
  }
}

TEST_F(EntryViewLayout, OtherFamiliesTakeTheMediumLayoutAndAnEmptyWeekAnEmptyStrip) {
  WidgetPresentation large = fakePresentation(WidgetFamily::systemLarge);
  const Json dump = dumpWidget({at("2026-03-25T18:00"), 2, {}}, large);
  // The count and unit in one text mark the medium layout, as the small one would give "2" here.
  EXPECT_EQ(texts(dump).at(1), "2 Days");
  EXPECT_EQ(cells(dump).size(), 7u);

  // The entry view as a value, with no dates: the header alone.
  const DayStreakWidgetEntryView view{{at("2026-03-25T18:00"), 2, {}}, {}, WidgetFamily::systemMedium};
  // dumpWidget takes only an entry and leaves the dates to the widget, so an empty week has to be
  // laid out from the view directly.
  const Json empty = platform::ui::layoutDump(
      platform::widgets::layoutWidgetContent(view, fakePresentation(WidgetFamily::systemMedium)));
  EXPECT_EQ(texts(empty), (std::vector<std::string>{"Your Streak", "2 Days"}));
  EXPECT_TRUE(cells(empty).empty());
}

}  // namespace
}  // namespace streak_widget
