// The programs as a package installs them (bin/, libexec/widget-host/, share/widget-host/resources), made of
// hard links to the build's programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::programPath;
using testing_support::runProgram;

const fs::path kSourceResources = fs::path(COMPANION_SOURCE_DIR) / "resources";

void placeProgram(const std::string& name, const fs::path& folder) {
  fs::create_directories(folder);
  // A hard link: the kernel names the running file by the link's path, as it would an installed copy.
  if (::link(programPath(name).c_str(), (folder / name).c_str()) != 0)
    fs::copy_file(programPath(name), folder / name);
}

// A prefix holding the programs where the package puts them; the bundle only when `withBundle`.
void makeInstalledLayout(const fs::path& prefix, bool withBundle) {
  placeProgram("widget-host", prefix / "bin");
  for (const char* helper : {"widget-host-timeline", "widget-host-draw", "widget-host-serve"})
    placeProgram(helper, prefix / "libexec/widget-host");
  if (withBundle) {
    fs::create_directories(prefix / "share/widget-host");
    fs::copy(kSourceResources, prefix / "share/widget-host/resources", fs::copy_options::recursive);
  }
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<std::string> kDevice = {"--now", "2024-03-30T09:00:00Z", "--time-zone", "Europe/Berlin",
                                          "--locale", "en_US"};

std::vector<std::string> renderSmall(const fs::path& out) {
  std::vector<std::string> args = {"render", "DayStreakWidget", "--family", "small", "--out", out.string()};
  args.insert(args.end(), kDevice.begin(), kDevice.end());
  return args;
}

TEST(InstalledLayoutTest, TheLauncherInBinFindsItsHelpersAndTheSharedBundle) {
  testing_support::TempDir dir;
  makeInstalledLayout(dir / "usr", true);
  const auto built = runProgram("widget-host", renderSmall(dir / "built.png"));
  ASSERT_EQ(built.status, 0) << built.err;
  // The same bytes as the build folder's programs with the bundle beside them: icons and faces found.
  for (const char* program : {"bin/widget-host", "libexec/widget-host/widget-host-draw"}) {
    const auto installed = runProgram((dir / "usr" / program).string(), renderSmall(dir / "installed.png"));
    ASSERT_EQ(installed.status, 0) << program << ": " << installed.err;
    EXPECT_EQ(installed.err, "") << program;
    EXPECT_EQ(fileText(dir / "installed.png"), fileText(dir / "built.png")) << program;
  }
  const auto timeline = runProgram((dir / "usr/bin/widget-host").string(), {"list"});
  EXPECT_EQ(timeline.status, 0) << timeline.err;
}

}  // namespace
