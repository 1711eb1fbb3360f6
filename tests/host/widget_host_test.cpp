#include "platform/host/widget_host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::host {
namespace {

struct EmptyBundle : widgets::WidgetBundle {
  std::vector<std::unique_ptr<widgets::Widget>> body() const override { return {}; }
};

std::vector<widgets::WidgetConfiguration> exportedMain() { return WidgetBundleMain<EmptyBundle>(); }

// Runs `widget-host COMMAND` in this process: its stderr and exit status.
std::pair<std::string, int> runCommand(std::string command) {
  std::string program = "widget-host";
  std::vector<char*> argv{program.data(), command.data()};
  testing::internal::CaptureStderr();
  const int status = NSExtensionMain(static_cast<int>(argv.size()), argv.data(), exportedMain);
  return {testing::internal::GetCapturedStderr(), status};
}

// A library reports a build fault by throwing; the host's entry is where it becomes status 70 and one line.
TEST(WidgetHostEntryTest, ABuildFaultEndsTheRequestWithStatus70AndOneLine) {
  addHostCommand(
      {"fault", "Throws a build fault", [](const std::vector<widgets::WidgetConfiguration>&) -> int {
         throw BuildFault("cannot open the shared defaults suite \"x\"");
       }});
  const auto [said, status] = runCommand("fault");
  EXPECT_EQ(said, "widget-host: cannot open the shared defaults suite \"x\"\n");
  EXPECT_EQ(status, kExitSoftware);
}

// A command returns its outcome and prints no failure: the host says a refusal's line once and ends with the
// refusal's status, and ends a verdict (1 without a refusal, a mismatch say) silently with its status.
TEST(WidgetHostEntryTest, TheHostSaysARefusalOnceAndEndsWithTheStatusACommandReturns) {
  struct Case {
    const char* name;
    CommandOutcome outcome;
    std::string said;
    int status;
  };
  const Case cases[] = {
      {"outcome-ok", kExitOk, "", 0},
      {"outcome-verdict", kExitFailure, "", 1},
      {"outcome-usage", refused("--at \"x\" is not an instant", "at"),
       "widget-host: --at \"x\" is not an instant\n", 2},
      {"outcome-write", refused("cannot write \"/x\"", "out", kExitFailure),
       "widget-host: cannot write \"/x\"\n", 1},
      {"outcome-fault", refused("the bundle has no Live Activity", "", kExitSoftware),
       "widget-host: the bundle has no Live Activity\n", 70},
  };
  for (const Case& one : cases) {
    addHostCommand(
        {one.name, "Returns a fixed outcome",
         [outcome = one.outcome](const std::vector<widgets::WidgetConfiguration>&) { return outcome; }});
  }
  for (const Case& one : cases) {
    const auto [said, status] = runCommand(one.name);
    EXPECT_EQ(said, one.said) << one.name;
    EXPECT_EQ(status, one.status) << one.name;
  }
}

}  // namespace
}  // namespace platform::host
