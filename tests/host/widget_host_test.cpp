#include "platform/host/widget_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::host {
namespace {

struct EmptyBundle : widgets::WidgetBundle {
  std::vector<std::unique_ptr<widgets::Widget>> body() const override { return {}; }
};

int exportedMain() { return WidgetBundleMain<EmptyBundle>(); }

// A library reports a build fault by throwing; the host's entry is where it becomes status 70 and one line.
TEST(WidgetHostEntryTest, ABuildFaultEndsTheRequestWithStatus70AndOneLine) {
  addHostCommand(
      {"fault", "Throws a build fault", [](const std::vector<widgets::WidgetConfiguration>&) -> int {
         throw BuildFault("cannot open the shared defaults suite \"x\"");
       }});
  std::string program = "widget-host", command = "fault";
  std::vector<char*> argv{program.data(), command.data()};
  testing::internal::CaptureStderr();
  const int status = NSExtensionMain(static_cast<int>(argv.size()), argv.data(), exportedMain);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "widget-host: cannot open the shared defaults suite \"x\"\n");
  EXPECT_EQ(status, kExitSoftware);
}

// The light half hands a command it lacks to its sibling program; a missing sibling is one line and status
// 70, and the commands it has still run here.
TEST(WidgetHostEntryTest, AMissingDrawingHalfIsOneLineAndStatus70) {
  handOtherCommandsTo("no-such-host");
  std::string program = "widget-host", command = "render";
  std::vector<char*> argv{program.data(), command.data(), nullptr};
  testing::internal::CaptureStderr();
  const int status = NSExtensionMain(2, argv.data(), exportedMain);
  const std::string err = testing::internal::GetCapturedStderr();
  handOtherCommandsTo("");
  EXPECT_EQ(status, kExitSoftware);
  EXPECT_EQ(err.rfind("widget-host: cannot start /", 0), 0u) << err;
  EXPECT_NE(err.find("/no-such-host: No such file or directory\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace platform::host
