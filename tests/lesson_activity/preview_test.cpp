// `widget-host preview` run as the real program over the bundle: the pictures in place read back pixel by
// pixel, and the matrix's page and manifest checked against the files it wrote.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/data.h"
#include "platform/foundation/json.h"
#include "tests/support/process.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace lesson_activity {
namespace {

using testing_support::runProgram;

using testing_support::readFile;

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// A decoded PNG read in points at its scale.
class Picture {
 public:
  Picture(const std::filesystem::path& path, double scale) : scale_(scale) {
    const std::string bytes = readFile(path);
    auto decoded = platform::codecs::decodeImage(std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (decoded) image_ = std::move(*decoded);
  }
  bool valid() const { return image_.width > 0; }
  double width() const { return image_.width / scale_; }
  // The pixel under the point (x, y); premultiplied channels, as drawn.
  Rgba at(double x, double y) const {
    const int px = std::clamp(static_cast<int>(x * scale_), 0, image_.width - 1);
    const int py = std::clamp(static_cast<int>(y * scale_), 0, image_.height - 1);
    const std::uint32_t word = image_.pixels[static_cast<std::size_t>(py) * image_.width + px];
    return {static_cast<int>(word >> 16 & 0xff), static_cast<int>(word >> 8 & 0xff),
            static_cast<int>(word & 0xff), static_cast<int>(word >> 24)};
  }

 private:
  platform::codecs::DecodedImage image_;
  double scale_;
};

bool near(const Rgba& a, const Rgba& b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}
bool isBlack(const Rgba& p) { return p.r < 4 && p.g < 4 && p.b < 4 && p.a == 255; }

::testing::AssertionResult sameAsWallpaper(const Picture& picture, double x, double y, double outsideX) {
  const Rgba inside = picture.at(x, y), outside = picture.at(outsideX, y);
  if (near(inside, outside)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << x << ", " << y << ") is " << inside.r << "," << inside.g << "," << inside.b << ","
         << inside.a << "; the wallpaper beside it " << outside.r << "," << outside.g << "," << outside.b
         << "," << outside.a;
}

class Preview : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  std::filesystem::path out_ = dir_ / "preview";

  testing_support::ProcessResult preview(std::vector<std::string> more) {
    std::vector<std::string> args{"preview",
                                  "--store",
                                  (dir_ / "store.sqlite3").string(),
                                  "--now",
                                  "2026-12-15T09:41:00",
                                  "--time-zone",
                                  "Europe/Berlin",
                                  "--out",
                                  out_.string()};
    args.insert(args.end(), more.begin(), more.end());
    return runProgram("widget-host", args);
  }
  platform::Json manifest() { return *platform::parseJson(readFile(out_ / "manifest.json")); }
};

// The default preview on the 393-point phone at 3×: the widget's corners show the wallpaper, the compact
// island is one black pill from end to end with the camera lens in it, and the bare pictures have transparent
// corners and no shadow anywhere.
TEST_F(Preview, InPlacePicturesHaveRoundedCornersAndOneIsland) {
  const auto run = preview({});
  ASSERT_EQ(run.status, 0) << run.err;

  // The small widget's grid place: (393 − 338) / 2 from the left, below a row of 60-point icons.
  const Picture home(out_ / "DayStreakWidget-systemSmall-in-place.png", 3);
  ASSERT_TRUE(home.valid());
  EXPECT_EQ(home.width(), 393);
  const double left = 27.5, top = 100, side = 158;
  const Rgba body = home.at(left + side / 2, top + side - 4);
  for (auto [x, y] : {std::pair{left + 1, top + 1},
                      {left + side - 1.5, top + 1},
                      {left + 1, top + side - 1.5},
                      {left + side - 1.5, top + side - 1.5}}) {
    EXPECT_TRUE(sameAsWallpaper(home, x, y, x < left + side / 2 ? left - 2 : left + side + 2)) << "corner";
    EXPECT_FALSE(near(home.at(x, y), body));
  }
  // Along the edges, away from the corners, the widget reaches its frame.
  EXPECT_TRUE(near(home.at(left + 0.5, top + side / 2 + 30), body, 40));
  EXPECT_TRUE(near(home.at(left + side / 2, top + side - 0.5), body, 40));

  // The compact island: 52.33 + 125.34 + 52.33 points, centred, its top 11 points down.
  const Picture island(out_ / "FinishLessonActivityAttributes-compact-in-place.png", 3);
  ASSERT_TRUE(island.valid());
  const double x0 = (393 - 230.0) / 2, y0 = 11, height = 36.67;
  EXPECT_TRUE(sameAsWallpaper(island, x0 + 1, y0 + 1, x0 - 2)) << "the pill's corner";
  EXPECT_TRUE(sameAsWallpaper(island, x0 + 229, y0 + height - 1, x0 + 232)) << "the pill's corner";
  // Where the compact sides meet the camera, and across the camera: black, no gap between pills.
  for (double x : {x0 + 52.33, x0 + 52.33 + 20, x0 + 52.33 + 60, x0 + 52.33 + 125.34}) {
    EXPECT_TRUE(isBlack(island.at(x, y0 + 4))) << x;
    EXPECT_TRUE(isBlack(island.at(x, y0 + height - 4))) << x;
  }
  // The lens, at the trailing end of the housing.
  const Rgba lens = island.at(393 / 2.0 + 125.34 / 2 - height / 2, y0 + height / 2);
  EXPECT_FALSE(isBlack(lens));
  EXPECT_GT(lens.b, lens.r);

  // The bare forms keep transparent corners; the page draws no shadow around them.
  for (const char* bare :
       {"FinishLessonActivityAttributes-compact-leading.png", "FinishLessonActivityAttributes-minimal.png",
        "FinishLessonActivityAttributes-expanded.png"}) {
    const Picture picture(out_ / bare, 3);
    ASSERT_TRUE(picture.valid()) << bare;
    EXPECT_EQ(picture.at(0, 0).a, 0) << bare;
  }
  const std::string page = readFile(out_ / "index.html");
  EXPECT_EQ(page.find("shadow"), std::string::npos);
}

// StandBy shows the lock-screen card magnified on the landscape screen: all of it, its corners on black.
TEST_F(Preview, TheStandByCardInPlaceIsWholeOnTheLandscapeScreen) {
  const auto run = preview({"--appearances", "standby"});
  ASSERT_EQ(run.status, 0) << run.err;
  double cardWidth = 0;
  const platform::Json listed = manifest();
  for (const auto& item : listed["pictures"]) {
    if (item["presentation"] == "lock-screen" && item["place"] == "bare")
      cardWidth = item["width"].get<double>();
  }
  const Picture placed(out_ / "FinishLessonActivityAttributes-lock-screen-in-place.png", 3);
  ASSERT_TRUE(placed.valid());
  ASSERT_GT(cardWidth, 0);
  EXPECT_GE(placed.width(), cardWidth);
  const double left = (placed.width() - cardWidth) / 2;
  EXPECT_TRUE(isBlack(placed.at(left + 1, 24 + 1)));              // outside the card's continuous corner
  EXPECT_FALSE(isBlack(placed.at(placed.width() / 2, 24 + 40)));  // the card itself
}

// A phone without an island: its forms are left out, each with one line, and no empty box is captioned.
TEST_F(Preview, IslandFormsOnAPhoneWithoutAnIslandAreLeftOutWithANote) {
  const auto run = preview({"--device", "iphone-se"});
  ASSERT_EQ(run.status, 0) << run.err;
  const platform::Json listed = manifest();
  std::set<std::string> omitted;
  for (const auto& item : listed["omitted"]) {
    omitted.insert(item["presentation"].get<std::string>() + " " + item["place"].get<std::string>());
    EXPECT_NE(item["note"].get<std::string>().find("no Dynamic Island"), std::string::npos);
  }
  EXPECT_EQ(omitted, (std::set<std::string>{"expanded bare", "expanded in place", "compact-leading bare",
                                            "compact in place", "compact-trailing bare", "minimal bare",
                                            "minimal in place"}));
  for (const auto& item : listed["pictures"]) EXPECT_EQ(item["device"], "iphone-se");
  EXPECT_TRUE(std::filesystem::exists(out_ / "FinishLessonActivityAttributes-lock-screen-in-place.png"));
  EXPECT_FALSE(std::filesystem::exists(out_ / "FinishLessonActivityAttributes-minimal.png"));
  const std::string page = readFile(out_ / "index.html");
  EXPECT_EQ(page.find("0 × 0"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">iphone-se: this device has no Dynamic Island"), std::string::npos);
}

// Two devices × two languages × two appearances: every picture the manifest lists is a file the page shows,
// captioned with its parameters, and nothing else was written.
TEST_F(Preview, TheMatrixPageAndManifestListEveryPictureWritten) {
  const auto run = preview(
      {"--devices", "iphone-6.1,iphone-se", "--languages", "en,ar", "--appearances", "light,tinted:#3366ff"});
  ASSERT_EQ(run.status, 0) << run.err;
  const platform::Json listed = manifest();
  // Per cell: two widget families bare and in place; the activity's five forms and four places on the
  // phone with an island, the lock screen's two on the other.
  EXPECT_EQ(listed["pictures"].size(), 2u * 2 * (4 + 9 + 4 + 2));
  const std::string page = readFile(out_ / "index.html");
  std::set<std::string> files;
  for (const auto& item : listed["pictures"]) {
    const std::string file = item["file"];
    files.insert(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(out_ / file)) << file;
    EXPECT_EQ(item["time"], "2026-12-15T09:41:00.000+01:00");
    EXPECT_EQ(item["localization"], item["language"]) << file;
    EXPECT_TRUE(item["appearance"] == "light" || item["appearance"] == "tinted:3366FF") << item["appearance"];
    EXPECT_EQ(
        file.rfind(item["device"].get<std::string>() + "_" + item["language"].get<std::string>() + "_", 0),
        0u);
  }
  for (const auto& entry : std::filesystem::directory_iterator(out_)) {
    const std::string name = entry.path().filename().string();
    if (name != "index.html" && name != "manifest.json") {
      EXPECT_TRUE(files.count(name)) << name;
    }
  }
  // The page refers to the listed files only, each loaded lazily at its size in points.
  const std::regex image(R"re(<img src="([^"]+)" width="([0-9.]+)" height="([0-9.]+)" loading="lazy")re");
  std::size_t shown = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), image), end; it != end; ++it, ++shown)
    EXPECT_TRUE(files.count((*it)[1])) << (*it)[1];
  EXPECT_EQ(shown, files.size());
  EXPECT_NE(page.find("iphone-se · ar · tinted:3366FF<br>2026-12-15T09:41:00.000+01:00 · 148 × 148 pt"),
            std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos) << "the page needs nothing but its folder";
}

// The cells drawn on every CPU the process may use give the very files one CPU gives (the affinity a child
// inherits is one CPU, then all of them again).
TEST_F(Preview, OneCpuOrEveryCpuDrawsTheSameFiles) {
  cpu_set_t every;
  ASSERT_EQ(::sched_getaffinity(0, sizeof every, &every), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &every)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  const std::vector<std::string> matrix = {"--devices", "iphone-6.1,iphone-se", "--languages", "en,ar,ja"};
  std::map<std::string, std::map<std::string, std::string>> files;
  for (const auto& [name, cpus] : {std::pair<std::string, cpu_set_t*>{"one", &one}, {"every", &every}}) {
    ASSERT_EQ(::sched_setaffinity(0, sizeof(cpu_set_t), cpus), 0);
    out_ = dir_ / name;
    const auto run = preview(matrix);
    ASSERT_EQ(::sched_setaffinity(0, sizeof every, &every), 0);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(out_))
      files[name][entry.path().filename().string()] = readFile(entry.path());
  }
  EXPECT_EQ(files["one"].size(), 3u * 19 + 2);  // three languages' pictures on the two phones, page, manifest
  EXPECT_TRUE(files["one"] == files["every"]) << "the pictures, page or manifest differ";
}

TEST_F(Preview, UnknownAxesAreRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"--devices", "iphone-6.1,pixel"}, "--devices: unknown device \"pixel\""},
           {{"--appearances", "light,sepia"}, "--appearances: \"sepia\" is not one of"},
           {{"--appearances", "tinted:12345"}, "--appearances: \"tinted:12345\""},
       }) {
    const auto run = preview(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A picture the folder cannot take (its name is a folder already) ends the run at once: status 1, the
// write's one line, and no page or manifest that would list pictures that are not there.
TEST_F(Preview, APictureThatCannotBeWrittenEndsTheRunWithTheWritesLine) {
  std::filesystem::create_directories(out_ / "FinishLessonActivityAttributes-lock-screen.png" / "taken");
  const auto run = preview({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "widget-host: \"" + (out_ / "FinishLessonActivityAttributes-lock-screen.png").string() +
                         "\" exists and is not a regular file\n");
  EXPECT_FALSE(std::filesystem::exists(out_ / "index.html"));
  EXPECT_FALSE(std::filesystem::exists(out_ / "manifest.json"));
}

}  // namespace
}  // namespace lesson_activity
