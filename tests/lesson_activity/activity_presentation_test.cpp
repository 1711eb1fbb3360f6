#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

#include "lesson_activity/book_cover_view.h"
#include "lesson_activity/finish_lesson_activity_live_activity.h"
#include "platform/codecs/encode_png.h"
#include "platform/drawing/renderer.h"
#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/url.h"
#include "platform/ui/layout.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/pixel_rounding.h"
#include "platform/ui/text_measurer.h"
#include "platform/ui/transition.h"
#include "platform/widgets/activity_renderer.h"
#include "platform/widgets/in_place.h"
#include "tests/support/golden.h"
#include "tests/support/http_server.h"
#include "tests/support/mirrored_layout.h"
#include "tests/support/temp_dir.h"

namespace lesson_activity {
namespace {

using platform::Json;
using platform::widgets::ActivityPresentation;
using Presentation = ActivityPresentation;

// In points. Expected values such as 15.165 carry three decimals, so a looser tolerance would hide
// a shift of a hundredth.
constexpr double kTolerance = 1e-3;

// A PNG of `width` × `height` in one opaque colour, written with the renderer's own writer.
void writeSolidPng(const std::filesystem::path& path, int width, int height, std::uint32_t argb) {
  platform::codecs::DecodedImage image{width, height,
                                       std::vector<std::uint32_t>(std::size_t(width) * height, argb)};
  const auto written = platform::codecs::writePng(image, path);
  ASSERT_TRUE(written) << written.error();
}

std::string fileURL(const std::filesystem::path& path) { return "file://" + path.string(); }

// The configuration is static, so the reference handed out does not hang on a temporary that dies
// with the call.
const platform::widgets::ActivityDescription& activity() {
  static const platform::widgets::WidgetConfiguration configuration =
      FinishLessonActivityLiveActivity().body();
  return *configuration.activity();
}

// Looked up once and then shared. The lookup is dereferenced unchecked, so the name must be one
// that the profile table knows.
const platform::widgets::DeviceProfile& phone() {
  static const platform::widgets::DeviceProfile profile =
      *platform::widgets::deviceProfileNamed("iphone-6.1");
  return profile;
}

// Fake metrics (each character half its size wide, lines 1.2 × size) so that numbers do not hang on a font.
platform::ui::EnvironmentValues fakeMetrics() {
  platform::ui::EnvironmentValues env;
  env.textMeasurer = std::make_shared<platform::ui::FixedAdvanceTextMeasurer>();
  return env;
}

// The defaults describe the plain case: no cover, today's streak hit, 12 days. A test passes only
// the arguments it is about; the braces below must follow the field order of the struct.
FinishLessonActivityAttributes attributes(std::optional<std::string> cover = std::nullopt, bool hit = true,
                                          std::int64_t streak = 12, std::string title = "Deep Work") {
  return {"b1", std::move(title), std::move(cover), hit, streak};
}

platform::ui::LayoutResult present(const FinishLessonActivityAttributes& attrs, double progress,
                                   Presentation presentation,
                                   const platform::ui::EnvironmentValues& env = fakeMetrics()) {
  // Errors are reported with EXPECT because this function returns a value, which ASSERT does not
  // allow. The message is built only on failure, so error() is not read from a good result. A
  // failed layout comes back as an empty one, and the caller's own checks then fail too.
  auto laidOut = platform::widgets::layoutActivityPresentation(
      activity(), FinishLessonActivityContext{attrs, {progress}}, presentation, phone().activity, env);
  EXPECT_TRUE(laidOut) << laidOut.error();
  return laidOut.valueOr({});
}

// Appends copies in pre-order: a node comes before its children, and siblings keep their order.
// Index 0 of a filtered list is therefore the first match met from the root down.
void flatten(const Json& node, std::vector<Json>& out) {
  out.push_back(node);
  if (node.contains("children")) {
    for (const auto& child : node["children"]) flatten(child, out);
  }
}
std::vector<Json> nodes(const Json& dump) {
  std::vector<Json> out;
  flatten(dump["root"], out);
  return out;
}
// Keeps the order of nodes(), so callers may rely on the first match, and returns an empty list
// when nothing matches.
std::vector<Json> nodesWhere(const Json& dump, const std::function<bool(const Json&)>& test) {
  std::vector<Json> out;
  for (const auto& node : nodes(dump)) {
    if (test(node)) out.push_back(node);
  }
  return out;
}

// `expected` is the laid-out frame worked out by hand; every node but a text is drawn with its edges on the
// 3x pixel grid, so it is compared with that frame's rounded edges.
void expectFrame(const Json& node, std::array<double, 4> expected, const std::string& context) {
  ASSERT_TRUE(node.contains("frame")) << context;
  if (!node.contains("text")) {
    auto grid = [](double points) { return platform::ui::roundedToPixelGrid(points, 3); };
    expected = {grid(expected[0]), grid(expected[1]), grid(expected[0] + expected[2]) - grid(expected[0]),
                grid(expected[1] + expected[3]) - grid(expected[1])};
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(node["frame"][i].get<double>(), expected[i], kTolerance) << context << " [" << i << "]";
}

// The cover: the clipping node and the image inside it (a decoded cover is "data").
struct Cover {
  Json clip;
  std::string source;
};
// Takes the first clipping node in pre-order whose subtree holds a cover or the logo. The subtree
// includes the node itself, so an image that carries its own clip counts. Clips around anything
// else, such as the streak icon, are passed over; without a match the result is empty.
std::optional<Cover> coverOf(const Json& dump) {
  for (const auto& node : nodes(dump)) {
    if (!node.contains("clipShape")) continue;
    std::vector<Json> inside;
    flatten(node, inside);
    for (const auto& child : inside) {
      if (child.contains("image") && (child["image"] == "data" || child["image"] == "NovaluLogoSmall")) {
        return Cover{node, child["image"]};
      }
    }
  }
  return std::nullopt;
}

// The shapes filled or stroked with the progress colour.
std::vector<Json> mint(const Json& dump) {
  // A fill is dumped as a plain string, but a stroke is an object with the colour under "style".
  // Colours are written red, green, blue, alpha, unlike the alpha-first integers given to
  // writeSolidPng.
  return nodesWhere(dump, [](const Json& n) {
    return (n.contains("fill") && n["fill"] == "#39D1BAFF") ||
           (n.contains("stroke") && n["stroke"]["style"] == "#39D1BAFF");
  });
}

class ActivityPresentations : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three times as wide as high, so that filling a square must crop it.
    writeSolidPng(dir_ / "wide.png", 300, 100, 0xFF3050A0);
    writeSolidPng(dir_ / "huge.png", 1100, 1100, 0xFF20A040);  // past the decoder's pixel cap
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test reads it.
    std::ofstream(dir_ / "note.txt") << "not an image";
  }
  testing_support::TempDir dir_;
};

// Compact trailing is absent from the places because it holds the ring and no cover. Each source
// is laid out in each place, so a fallback to the logo must also keep the frame and radius of a
// real cover.
TEST_F(ActivityPresentations, CoverOrLogoAtEachSizeInEveryPresentationThatShowsIt) {
  struct Source {
    std::optional<std::string> url;
    const char* expected;
  };
  const Source sources[] = {
      {fileURL(dir_ / "wide.png"), "data"},
      {std::nullopt, "NovaluLogoSmall"},
      {"", "NovaluLogoSmall"},
      {"not a url", "NovaluLogoSmall"},
      {fileURL(dir_ / "missing.png"), "NovaluLogoSmall"},
      {fileURL(dir_ / "note.txt"), "NovaluLogoSmall"},
      {fileURL(dir_ / "huge.png"), "NovaluLogoSmall"},
      {"ftp://127.0.0.1/cover.png", "NovaluLogoSmall"},
  };
  // Cover squares: lock screen after the 16-point padding (the 164.8-point card is centred in 160); expanded
  // inside the 4-point padding of the leading region at the 20-point margin; compact and minimal centred.
  struct Place {
    Presentation presentation;
    std::array<double, 4> frame;
    double radius;
  };
  // Worked out: the lock screen card starts at (160 − 164.8) / 2 = −2.4, and 16 of padding gives
  // 13.6. Expanded is 20 + 4 = 24 across. Compact leading is (52.33 − 22) / 2 = 15.165 across and
  // (36.67 − 22) / 2 = 7.335 down. A radius of 11 on a 22-point square is a full circle.
  const Place places[] = {
      {Presentation::lockScreen, {16, 13.6, 26, 26}, 3},
      {Presentation::expanded, {24, 4, 38, 38}, 8},
      {Presentation::compactLeading, {15.165, 7.335, 22, 22}, 11},
      {Presentation::minimal, {7.335, 7.335, 22, 22}, 11},
  };
  for (const Source& source : sources) {
    for (const Place& place : places) {
      const std::string context = source.url.value_or("(absent)") + " " +
                                  std::string(platform::widgets::presentationName(place.presentation));
      const Json dump = platform::ui::layoutDump(present(attributes(source.url), 0.5, place.presentation));
      auto cover = coverOf(dump);
      ASSERT_TRUE(cover) << context;
      EXPECT_EQ(cover->source, source.expected) << context;
      // The clip is measured and not the image, since a wide image is larger than the square it is
      // seen through.
      expectFrame(cover->clip, place.frame, context);
      EXPECT_NEAR(cover->clip["clipShape"]["cornerRadius"].get<double>(), place.radius, kTolerance)
          << context;
    }
  }
  // A wide cover fills the square's height and is cropped left and right (3:1 at 26 high is 78 wide).
  const Json lock = platform::ui::layoutDump(
      present(attributes(fileURL(dir_ / "wide.png")), 0.5, Presentation::lockScreen));
  auto image = nodesWhere(lock, [](const Json& n) { return n.contains("image") && n["image"] == "data"; });
  ASSERT_EQ(image.size(), 1u);
  // The image shares its centre with the square: 16 + 13 = 29, less half of 78, gives x = −10. The
  // frame starts off the card and the clip hides the overhang.
  expectFrame(image[0], {16 + 13 - 39, 13.6, 78, 26}, "wide cover");
}

TEST_F(ActivityPresentations, ProgressFillsTheBarAndTheRing) {
  // Bar widths with fake metrics: lock screen 371 − 2 × 16 − 8 (row padding) − 18 (spacing) − 38 (badge
  // "12"); expanded 371 − 2 × 20 − 2 × 4 − 18 − 38.
  const double lockBar = 275, expandedBar = 267;
  // The last two lie outside 0 to 1 and must draw exactly like 1 and 0.
  const double progresses[] = {0, 0.25, 0.5, 1, 1.2, -0.1};
  for (double progress : progresses) {
    const double fraction = std::clamp(progress, 0.0, 1.0);
    const std::string context = "progress " + std::to_string(progress);
    const Json lock = platform::ui::layoutDump(present(attributes(), progress, Presentation::lockScreen));
    auto fill = mint(lock);
    // Also holds at progress 0: the fill stays in the tree with no width instead of vanishing.
    ASSERT_EQ(fill.size(), 1u) << context;
    expectFrame(fill[0], {16, 122.4, lockBar * fraction, 10}, context + " lock screen");
    // The radius is half the 10-point height unless the fill is narrower than it is high. At 0.25
    // the width is 68.75 and the radius 5; at 0 both are 0.
    EXPECT_NEAR(fill[0]["cornerRadius"].get<double>(), std::min(5.0, lockBar * fraction / 2), kTolerance);

    const Json expanded = platform::ui::layoutDump(present(attributes(), progress, Presentation::expanded));
    fill = mint(expanded);
    ASSERT_EQ(fill.size(), 1u) << context;
    expectFrame(fill[0], {24, 92.8, expandedBar * fraction, 10}, context + " expanded");

    // The ring: 18 across inside 1.5 of padding in the 21-point frame centred in the 52.33 × 36.67 side.
    const Json ring =
        platform::ui::layoutDump(present(attributes(), progress, Presentation::compactTrailing));
    auto arc = mint(ring);
    ASSERT_EQ(arc.size(), 1u) << context;
    // The centre of the side is (26.165, 18.335); taking off half of 18 gives (17.165, 9.335). The
    // frame is the whole circle at any progress, so only the trim tells how far the arc runs.
    expectFrame(arc[0], {17.165, 9.335, 18, 18}, context + " ring");
    EXPECT_EQ(arc[0]["stroke"]["lineCap"], "round");
    const double end = std::max(0.0, std::min(progress, 1.0));
    // A complete ring is dumped without a trim, so 1 and 1.2 must be tested by its absence. At 0
    // and −0.1 the trim is there and ends at 0.
    if (end < 1) {
      EXPECT_NEAR(arc[0]["trim"][1].get<double>(), end, kTolerance) << context;
    } else {
      EXPECT_FALSE(arc[0].contains("trim")) << context;
    }
  }
}

TEST_F(ActivityPresentations, StreakBadgeAndLongTitle) {
  struct Case {
    bool hit;
    std::int64_t streak;
    const char* icon;
    const char* count;
  };
  // The count is printed as it is: 1234 gets no grouping mark and −3 keeps its sign.
  for (const Case& c : {Case{true, 12, "streak_icon", "12"}, Case{false, 0, "streak_icon_gray", "0"},
                        Case{true, 1234, "streak_icon", "1234"}, Case{false, -3, "streak_icon_gray", "-3"}}) {
    const Json dump = platform::ui::layoutDump(
        present(attributes(std::nullopt, c.hit, c.streak), 0.5, Presentation::lockScreen));
    // With no cover the logo stands in for it, so the one image left after excluding the logo is
    // the badge's icon.
    auto icon = nodesWhere(
        dump, [](const Json& n) { return n.contains("image") && n["image"] != "NovaluLogoSmall"; });
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0]["image"], c.icon);
    auto count = nodesWhere(dump, [&](const Json& n) { return n.contains("text") && n["text"] == c.count; });
    ASSERT_EQ(count.size(), 1u) << c.count;
    // The count ends at the row's trailing edge: 371 − 16 − 8.
    EXPECT_NEAR(count[0]["frame"][0].get<double>() + count[0]["frame"][2].get<double>(), 347, kTolerance);
  }
  // A long title stays on one line at full size, truncated, and leaves the cover where it was.
  const std::string title(200, 'W');
  const Json dump = platform::ui::layoutDump(
      present(attributes(std::nullopt, true, 12, title), 0.5, Presentation::lockScreen));
  // The title is found by its font, since its text is no longer the string passed in.
  auto text = nodesWhere(
      dump, [](const Json& n) { return n.contains("text") && n["font"]["asked"] == "GothamSSm-Book"; });
  // 45 × 6 + 6 = 276 fits in 281, while one more letter would need 282. Across, 16 + 26 + 8 = 50;
  // down, the 14.4-point line is centred on the cover's middle at 26.6, hence 19.4.
  ASSERT_EQ(text.size(), 1u);
  // The row leaves the title 281 points; 45 letters of 6 points and the ellipsis fit in 276.
  expectFrame(text[0], {50, 19.4, 276, 14.4}, "title");
  // Together with the next check this tells cutting from shrinking: the size stays at 12 while the
  // string gets shorter.
  EXPECT_EQ(text[0]["font"]["size"], 12);
  EXPECT_LT(text[0]["text"].get<std::string>().size(), title.size());
  expectFrame(coverOf(dump)->clip, {16, 13.6, 26, 26}, "cover beside a long title");
}

TEST_F(ActivityPresentations, SizesLinksAndKeylineFollowTheDeviceProfile) {
  struct Case {
    Presentation presentation;
    double width, height;
    bool linked;
  };
  // Expanded: the 46-point leading region, then the 62.8-point progress block and the 20-point margin.
  const Case cases[] = {
      {Presentation::lockScreen, 371, 160, false},        {Presentation::expanded, 371, 128.8, true},
      {Presentation::compactLeading, 52.33, 36.67, true}, {Presentation::compactTrailing, 52.33, 36.67, true},
      {Presentation::minimal, 36.67, 36.67, true},
  };
  for (const Case& c : cases) {
    const auto result = present(attributes(), 0.5, c.presentation);
    EXPECT_NEAR(result.size.width, c.width, kTolerance);
    EXPECT_NEAR(result.size.height, c.height, kTolerance);
    EXPECT_EQ(result.link.has_value(), c.linked);
    if (c.linked) {
      // The expected text goes through the URL parser too, so both sides have the same normal
      // form.
      EXPECT_EQ(*result.link, platform::URL::fromString(dynamicIslandURLText())->absoluteString());
    }
    // The island is always dark: its red keyline is the dark-mode red, never the light one.
    const Json dump = platform::ui::layoutDump(result);
    const auto strokedIn = [&](const char* colour) {
      return nodesWhere(
          dump, [&](const Json& n) { return n.contains("stroke") && n["stroke"]["style"] == colour; });
    };
    // One keyline for each island form and none on the lock screen, which has no link either.
    EXPECT_EQ(strokedIn("#FF453AFF").size(), c.linked ? 1u : 0u);
    EXPECT_TRUE(strokedIn("#FF3B30FF").empty());
  }
  // A phone without an island has only the lock screen.
  auto noIsland = platform::widgets::layoutActivityPresentation(
      activity(), FinishLessonActivityContext{attributes(), {0.5}}, Presentation::expanded,
      platform::widgets::deviceProfileNamed("iphone-se")->activity, fakeMetrics());
  // The layout must be refused before error() may be read; an island form is not replaced by the
  // lock screen.
  ASSERT_FALSE(noIsland);
  EXPECT_NE(noIsland.error().find("no Dynamic Island"), std::string::npos);
}

TEST(DynamicIslandLink, IsAWebAddress) {
  auto url = platform::URL::fromString(dynamicIslandURLText());
  ASSERT_TRUE(url) << dynamicIslandURLText();
  EXPECT_TRUE(url->scheme() == "https" || url->scheme() == "http") << url->scheme();
}

TEST_F(ActivityPresentations, TransitionMovesOnlyTheBar) {
  const auto before = present(attributes(), 0.2, Presentation::lockScreen);
  const auto after = present(attributes(), 0.6, Presentation::lockScreen);
  // The middle width is 55 + 55 = 110: at half the duration the eased curve has covered half the
  // distance.
  const double widths[] = {55, 55 + 110 * 0.5, 165};  // 275 × 0.2, halfway along the eased curve, 275 × 0.6
  const double times[] = {0, 0.15, 0.3};
  for (int i = 0; i < 3; ++i) {
    const Json frame = platform::ui::layoutDump(platform::ui::transitionFrame(before, after, times[i]));
    EXPECT_NEAR(mint(frame)[0]["frame"][2].get<double>(), widths[i], kTolerance) << times[i];
    // Checked at each instant, so a cover that moved only in mid-transition would be caught.
    expectFrame(coverOf(frame)->clip, {16, 13.6, 26, 26}, "cover stays");
  }
}

TEST(BookCover, BoundedReadTakesTheLogoPath) {
  testing_support::HttpServer server;
  testing_support::HttpResponse silent;
  silent.behaviour = testing_support::HttpResponse::Behaviour::neverAnswer;
  server.route("/silent.png", silent);
  testing_support::HttpResponse endless = testing_support::HttpResponse::ok("", "image/png");
  // A chunked reply announces no length, so the reader cannot refuse it from the headers and must
  // count bytes as they arrive. The 65,536 bytes here pass the limit of 16,384.
  endless.size = 64 * 1024;
  endless.chunked = true;
  server.route("/big.png", endless);

  const CoverReadLimits limits{.timeoutSeconds = 0.3, .maxBytes = 16 * 1024, .maxPixels = 1024 * 1024};
  // A steady clock, so a change of the system time cannot distort the wait.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(loadBookCover(server.url("/silent.png"), limits), nullptr);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Ten times the 0.3-second limit, which leaves room for a slow machine but still fails a read
  // that hangs.
  EXPECT_LT(waited, 3.0) << "the read must stop at its own time limit";
  EXPECT_EQ(loadBookCover(server.url("/big.png"), limits), nullptr);  // past the byte cap, chunked

  // The same through the view: a silent server shows the logo.
  const FinishLessonActivityContext context{{"b", "T", server.url("/silent.png"), true, 1}, {0.5}};
  const Json dump =
      platform::ui::layoutDump(platform::ui::layout(bookCoverView(context, 26, 3, limits), {26, 26}));
  EXPECT_EQ(nodesWhere(dump, [](const Json& n) { return n.contains("image"); })[0]["image"],
            "NovaluLogoSmall");
}

TEST_F(ActivityPresentations, CoverServedOverHttpIsDecoded) {
  testing_support::HttpServer server;
  // Binary mode keeps the PNG bytes as they are on platforms that translate line ends.
  std::ifstream in(dir_ / "wide.png", std::ios::binary);
  server.route("/cover.png", testing_support::HttpResponse::ok(
                                 std::string(std::istreambuf_iterator<char>(in), {}), "image/png"));
  auto cover = loadBookCover(server.url("/cover.png"));
  ASSERT_NE(cover, nullptr);
  // The decoded image keeps the file's own size; fitting it to the square is left to the layout.
  EXPECT_EQ(cover->width, 300);
  EXPECT_EQ(cover->height, 100);
}

TEST_F(ActivityPresentations, Goldens) {
  // Real metrics, laid out for the 2 pixels per point the goldens are drawn at.
  platform::ui::EnvironmentValues real;
  real.displayScale = 2;
  auto golden = [&](const platform::ui::LayoutResult& result, const std::string& name) {
    testing_support::expectMatchesGolden(platform::drawing::renderPixels(result, 2), "lesson_activity", name);
  };
  golden(present(attributes(fileURL(dir_ / "wide.png")), 0.6, Presentation::lockScreen, real), "lock_screen");
  // A right-to-left title with Latin, emoji and Han in it, cut at its logical end (the left).
  golden(present(attributes(fileURL(dir_ / "wide.png"), true, 12,
                            "קיצור תולדות האנושות 📚 Sapiens 人类简史 والعالم מאת יובל נח הררי"),
                 0.6, Presentation::lockScreen, real),
         "lock_screen_mixed_script");
}

// The island keeps its own look in every appearance; StandBy shows the lock screen twice its size and, of the
// island, the minimal form alone; at night both are red, the blue cover and the mint bar included.
TEST_F(ActivityPresentations, AppearancesLeaveTheIslandAloneAndStandByNightIsRed) {
  const auto in = [&](const char* appearance, Presentation presentation) {
    return platform::widgets::layoutActivityPresentation(
        activity(), FinishLessonActivityContext{attributes(fileURL(dir_ / "wide.png")), {0.6}}, presentation,
        phone().activity, fakeMetrics(), *platform::ui::appearanceNamed(appearance));
  };
  for (Presentation presentation :
       {Presentation::compactTrailing, Presentation::expanded, Presentation::minimal}) {
    Json light = platform::ui::layoutDump(*in("light", presentation));
    Json tinted = platform::ui::layoutDump(*in("tinted", presentation));
    EXPECT_EQ(tinted["renderingMode"], "fullColor");
    light.erase("appearance");
    tinted.erase("appearance");
    EXPECT_EQ(light, tinted);
  }
  for (Presentation presentation : {Presentation::compactLeading, Presentation::expanded}) {
    const auto refused = in("standby", presentation);
    ASSERT_FALSE(refused);
    // The command line's words: the layer beneath refuses as the host does.
    EXPECT_EQ(refused.error(), "StandBy shows a Live Activity as lock-screen or minimal only, not " +
                                   std::string(platform::widgets::presentationName(presentation)));
  }
  // By day and at night alike: the picture itself is twice the size, not only the dump's number.
  const auto ordinary = in("light", Presentation::lockScreen);
  const auto ordinaryPicture = platform::drawing::renderPixels(*ordinary, 2);
  for (const char* standBy : {"standby", "standby-night"}) {
    const auto lockScreen = in(standBy, Presentation::lockScreen);
    EXPECT_NEAR(lockScreen->size.width, 2 * ordinary->size.width, kTolerance) << standBy;
    EXPECT_NEAR(lockScreen->size.height, 2 * ordinary->size.height, kTolerance) << standBy;
    EXPECT_EQ(platform::ui::layoutDump(*lockScreen)["magnification"], 2) << standBy;
    const auto picture = platform::drawing::renderPixels(*lockScreen, 2);
    EXPECT_NEAR(picture.width, 2 * ordinaryPicture.width, 1) << standBy;
    EXPECT_NEAR(picture.height, 2 * ordinaryPicture.height, 1) << standBy;
  }
  for (Presentation presentation : {Presentation::lockScreen, Presentation::minimal}) {
    const auto night = in("standby-night", presentation);
    EXPECT_EQ(platform::ui::layoutDump(*night)["renderingMode"], "vibrant");
    const auto picture = platform::drawing::renderPixels(*night, 2);
    int greenOrBlue = 0, red = 0;
    for (std::uint32_t pixel : picture.pixels) {
      greenOrBlue += (pixel & 0xffff) != 0;
      red += ((pixel >> 16) & 0xff) > 60;
    }
    EXPECT_EQ(greenOrBlue, 0) << platform::widgets::presentationName(presentation);
    EXPECT_GT(red, 100) << platform::widgets::presentationName(presentation);
  }
}

// StandBy shows the lock-screen card magnified, its corners too: 8 points in from the card's corner along
// the diagonal lies outside a 44-point corner (22 × 2) and inside a 22-point one.
TEST_F(ActivityPresentations, StandByMagnifiesTheCardsCorners) {
  const auto standBy = *platform::ui::appearanceNamed("standby");
  const auto card = platform::widgets::layoutActivityPresentation(
      activity(), FinishLessonActivityContext{attributes(fileURL(dir_ / "wide.png")), {0.6}},
      Presentation::lockScreen, phone().activity, fakeMetrics(), standBy);
  ASSERT_TRUE(card) << card.error();
  const auto placed = platform::widgets::lockScreenInPlace(*card, phone(), standBy);
  const double scale = 2;
  const auto picture = platform::drawing::renderPixels(placed, scale);
  const double left = (placed.size.width - card->size.width) / 2, top = 24;
  auto pixel = [&](double x, double y) {
    return picture.pixels[static_cast<std::size_t>(std::lround(y * scale)) * picture.width +
                          static_cast<std::size_t>(std::lround(x * scale))];
  };
  const std::uint32_t wallpaper = pixel(2, 2);
  EXPECT_EQ(pixel(left + 8, top + 8), wallpaper) << std::hex << pixel(left + 8, top + 8);
  EXPECT_EQ(pixel(left + card->size.width - 8, top + card->size.height - 8), wallpaper);
  // The card itself is there, a little further in.
  EXPECT_NE(pixel(left + 20, top + 20), wallpaper);
}

// In an Arabic localization every presentation is its left-to-right twin mirrored: the cover on the right,
// the bar filling from the right, the ring turning the other way.
TEST(ActivityRightToLeft, EveryPresentationMirrorsItsLeftToRightTwin) {
  const testing_support::ArabicTwinBundle bundle;
  for (Presentation presentation : platform::widgets::allActivityPresentations()) {
    std::map<std::string, platform::ui::LayoutResult> laidOut;
    for (const char* language : {"en", "ar"}) {
      // The region is the same in both runs and only the language changes, so the direction must
      // come from the language. The settings have to be in place before present() lays out.
      platform::DeviceSettings settings;
      settings.localeId = "en_EG";
      settings.languages = {language};
      platform::setDeviceSettings(settings);
      laidOut[language] = present(attributes(std::nullopt, true, 12, "Deep Work"), 0.4, presentation, {});
    }
    // Makes sure the Arabic run really was laid out right to left before the two trees are
    // compared.
    ASSERT_TRUE(laidOut["ar"].localization.rightToLeft);
    // Mirroring is about the full width: a lock screen cover at x = 16 and 26 wide belongs at 371
    // − 16 − 26 = 329.
    testing_support::expectMirroredTwin(laidOut["en"].root, laidOut["ar"].root, laidOut["en"].size.width,
                                        std::string(platform::widgets::presentationName(presentation)));
  }
  // The settings are process-wide and would otherwise reach the tests that run after this one.
  platform::setDeviceSettings({});
}

// The twins above prove the flag is set; the pixels prove it is drawn: the Arabic ring is the English one
// flipped, turning the other way from the top. The compact trailing side holds the ring alone, centred, so
// the whole picture flips about its centre line.
TEST(ActivityRightToLeft, TheArabicRingIsTheEnglishOneFlippedPixelForPixel) {
  const testing_support::ArabicTwinBundle bundle;
  std::map<std::string, platform::codecs::DecodedImage> pictures;
  for (const char* language : {"en", "ar"}) {
    platform::DeviceSettings settings;
    settings.localeId = "en_EG";
    settings.languages = {language};
    platform::setDeviceSettings(settings);
    pictures[language] = platform::drawing::renderPixels(
        present(attributes(std::nullopt, true, 12, "Deep Work"), 0.3, Presentation::compactTrailing, {}), 3);
  }
  platform::setDeviceSettings({});
  const auto& en = pictures["en"];
  const auto& ar = pictures["ar"];
  ASSERT_EQ(ar.width, en.width);
  ASSERT_EQ(ar.height, en.height);
  auto channelsApart = [](std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16, 24})
      most = std::max(
          most, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return most;
  };
  // Frames are put on the pixel grid after mirroring, so the Arabic ring may sit one pixel from the exact
  // mirror image of the English one, and the island's outline another: the comparison looks at the middle of
  // the picture, where the ring is and the outline is not, and takes the best of the shifts -1, 0 and +1.
  const auto apart = [&](bool flipped) {
    long best = std::numeric_limits<long>::max();
    for (int shift : {-1, 0, 1}) {
      long count = 0;
      for (int y = en.height / 10; y < en.height * 9 / 10; ++y) {
        for (int x = en.width / 4; x < en.width * 3 / 4; ++x) {
          const int from = (flipped ? en.width - 1 - x : x) + shift;
          if (from < 0 || from >= en.width) continue;
          const std::uint32_t arabic = ar.pixels[static_cast<std::size_t>(y) * ar.width + x];
          count += channelsApart(arabic, en.pixels[static_cast<std::size_t>(y) * en.width + from]) > 16;
        }
      }
      best = std::min(best, count);
    }
    return best;
  };
  const long flippedApart = apart(true);
  const long unflippedApart = apart(false);
  EXPECT_LE(flippedApart, en.width * en.height / 200) << "the Arabic ring is not the English one flipped";
  // A ring 30 % round is not its own mirror image: the test can tell the two apart.
  EXPECT_GT(unflippedApart, 100);
}

}  // namespace
}  // namespace lesson_activity
