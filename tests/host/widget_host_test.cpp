#include "platform/host/widget_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::host {
namespace {

struct EmptyBundle : widgets::WidgetBundle {
  std::vector<std::unique_ptr<widgets::Widget>> body() const override { return {}; }
};

std::vector<widgets::WidgetConfiguration> exportedMain() { return WidgetBundleMain<EmptyBundle>(); }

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

}  // namespace
}  // namespace platform::host
