// The programs as a package installs them (bin/, libexec/widget-host/, share/widget-host/resources), made of
// hard links to the build's programs, and what drawing does when the bundle or a font is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/drawing/font_presence.h"
#include "platform/drawing/font_registry.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::programPath;
using testing_support::runProgram;

// The bundle in the source tree, located through the COMPANION_SOURCE_DIR macro that the build
// must define. The tests read it or copy it into a temporary folder and make their changes in the
// copy.
const fs::path kSourceResources = fs::path(COMPANION_SOURCE_DIR) / "resources";

// Puts one built program into `folder`, creating the folder first. Linking fails when the two
// paths lie on different file systems, for example, and the program is then copied instead. The
// copy throws if the target already exists, so each name goes into a folder once.
void placeProgram(const std::string& name, const fs::path& folder) {
  fs::create_directories(folder);
  // A hard link: the kernel names the running file by the link's path, as it would an installed copy.
  if (::link(programPath(name).c_str(), (folder / name).c_str()) != 0)
    fs::copy_file(programPath(name), folder / name);
}

// A prefix holding the programs where the package puts them; the bundle only when `withBundle`.
void makeInstalledLayout(const fs::path& prefix, bool withBundle) {
  placeProgram("widget-host", prefix / "bin");
  // The helpers go to a different folder than the launcher, so a launcher that looked for them
  // only beside itself would fail in these tests.
  for (const char* helper :
       {"widget-host-timeline", "widget-host-draw", "widget-host-serve", "widget-host-apns"})
    placeProgram(helper, prefix / "libexec/widget-host");
  if (withBundle) {
    // fs::copy creates just the last folder of its target path, so the parents have to exist
    // beforehand.
    fs::create_directories(prefix / "share/widget-host");
    fs::copy(kSourceResources, prefix / "share/widget-host/resources", fs::copy_options::recursive);
  }
}

// Reads in binary so that PNG files compare byte for byte. A file that cannot be opened gives an
// empty string, not an error, so check that a program succeeded before comparing what it wrote.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fixed clock, time zone and locale: without them two renders could differ by the moment or the
// machine, and the byte comparison below would mean nothing.
const std::vector<std::string> kDevice = {
    "--now", "2024-03-30T09:00:00Z", "--time-zone", "Europe/Berlin", "--locale", "en_US"};

// The arguments of one small widget render into `out`; `extra` goes last, after the fixed device
// settings.
std::vector<std::string> renderSmall(const fs::path& out, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"render", "DayStreakWidget", "--family", "small", "--out", out.string()};
  args.insert(args.end(), kDevice.begin(), kDevice.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(InstalledLayoutTest, TheLauncherInBinFindsItsHelpersAndTheSharedBundle) {
  testing_support::TempDir dir;
  makeInstalledLayout(dir / "usr", true);
  // The reference image, which both installed programs have to reproduce.
  const auto built = runProgram("widget-host", renderSmall(dir / "built.png"));
  ASSERT_EQ(built.status, 0) << built.err;
  // The same bytes as the build folder's programs with the bundle beside them: icons and faces found.
  for (const char* program : {"bin/widget-host", "libexec/widget-host/widget-host-draw"}) {
    // Both passes write the same installed.png, so the status is asserted before the comparison;
    // otherwise a failed second run could be judged by the first run's image.
    const auto installed = runProgram((dir / "usr" / program).string(), renderSmall(dir / "installed.png"));
    ASSERT_EQ(installed.status, 0) << program << ": " << installed.err;
    EXPECT_EQ(installed.err, "") << program;
    EXPECT_EQ(fileText(dir / "installed.png"), fileText(dir / "built.png")) << program;
  }
  const auto timeline = runProgram((dir / "usr/bin/widget-host").string(), {"list"});
  EXPECT_EQ(timeline.status, 0) << timeline.err;
}

TEST(InstalledLayoutTest, WithoutTheBundleDrawingAndServeEndWithStatus70NamingIt) {
  testing_support::TempDir dir;
  makeInstalledLayout(dir / "usr", false);
  const std::string launcher = (dir / "usr/bin/widget-host").string();
  // The expected path is the one beside the helpers in libexec, not the share folder. The text is
  // compared whole with stderr, including the final newline.
  const std::string line = "widget-host: cannot draw: the bundle " +
                           (dir / "usr/libexec/widget-host/resources").string() +
                           " is missing (give its folder with --resources)\n";
  const auto render = runProgram(launcher, renderSmall(dir / "out.png"));
  EXPECT_EQ(render.status, 70);
  EXPECT_EQ(render.err, line);
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  const auto layout = runProgram(launcher, {"layout", "--family", "medium", "--now", "2024-03-30T09:00:00Z"});
  EXPECT_EQ(layout.status, 70);
  EXPECT_EQ(layout.out, "");
  // serve refuses at start, before it listens.
  const auto serve = runProgram(launcher, {"serve", "--listen", "127.0.0.1:0"});
  EXPECT_EQ(serve.status, 70);
  EXPECT_EQ(serve.err, line);

  // The same render with the flag turns the refusal into a warning. As out.png was shown absent
  // above, finding it afterwards proves that this run wrote it.
  const auto anyway = runProgram(launcher, renderSmall(dir / "out.png", {"--allow-missing-fonts"}));
  EXPECT_EQ(anyway.status, 0) << anyway.err;
  EXPECT_NE(anyway.err.find("drawing anyway (--allow-missing-fonts)"), std::string::npos) << anyway.err;
  EXPECT_NE(anyway.err.find("is missing"), std::string::npos) << anyway.err;
  EXPECT_TRUE(fs::exists(dir / "out.png"));
}

// A bundle whose substitution table points a face at a file that is not there.
fs::path bundleLackingInterRegular(const fs::path& folder) {
  fs::copy(kSourceResources, folder, fs::copy_options::recursive);
  std::string table = fileText(folder / "Fonts/substitutions.json");
  const std::string file = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
  // If the table no longer holds this path, find returns npos and replace throws, so the test
  // stops here instead of running with an unchanged bundle.
  table.replace(table.find(file), file.size(), "/nonexistent/Inter-Regular.otf");
  // The stream is a temporary, closed at the end of this statement, so the table is fully written
  // before a program reads it.
  std::ofstream(folder / "Fonts/substitutions.json", std::ios::trunc) << table;
  return folder;
}

TEST(InstalledLayoutTest, AFaceTheBundleNamesThatNoFontProvidesEndsDrawingWithStatus70) {
  testing_support::TempDir dir;
  const fs::path bundle = bundleLackingInterRegular(dir / "bundle");
  const std::string line = "widget-host: cannot draw: no font provides the face Inter-Regular that " +
                           (bundle / "Fonts/substitutions.json").string() + " names\n";
  // Both commands must refuse with the same line. The second takes its cases from the source tree
  // but its fonts from the altered bundle.
  for (const std::vector<std::string>& args :
       {renderSmall(dir / "out.png", {"--resources", bundle.string()}),
        std::vector<std::string>{"goldens", "record", "--cases",
                                 (kSourceResources / "demo/goldens.json").string(), "--goldens",
                                 (dir / "goldens").string(), "--resources", bundle.string()}}) {
    const auto run = runProgram("widget-host", args);
    EXPECT_EQ(run.status, 70) << args.front();
    EXPECT_EQ(run.err, line) << args.front();
  }
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  EXPECT_FALSE(fs::exists(dir / "goldens"));
}

TEST(FontPresenceTest, NamesTheFirstMissingFallbackFileAndCountsTheOthers) {
  const fs::path fonts = kSourceResources / "Fonts";
  const platform::drawing::FontRegistry registry(fonts, {});
  // This file has to be installed on the machine running the test, or the first check fails.
  const std::vector<std::string_view> present = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  EXPECT_TRUE(platform::drawing::checkFontFiles(kSourceResources, registry, present));
  // One present and two absent: A.ttf comes first in the list and is named, and B.ttf becomes the
  // "1 more".
  const std::vector<std::string_view> lacking = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                 "/nonexistent/A.ttf", "/nonexistent/B.ttf"};
  const auto checked = platform::drawing::checkFontFiles(kSourceResources, registry, lacking);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "the fallback font /nonexistent/A.ttf is missing (and 1 more)");
}

}  // namespace
