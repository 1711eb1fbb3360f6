#include "widget_bundle/host_entry.h"

#include "platform/foundation/exit_status.h"
#include "platform/foundation/standard_output.h"
#include "platform/host/widget_host.h"
#include "widget_bundle/finish_lesson_activity_bundle.h"

namespace widget_bundle {
namespace {

// The program's exported main routine: hands the bundle to the widget platform.
std::vector<platform::widgets::WidgetConfiguration> widgetExtensionMain() {
  return platform::host::WidgetBundleMain<FinishLessonActivityBundle>();
}

}  // namespace

int runHost(int argc, char** argv) {
  const int status = platform::host::NSExtensionMain(argc, argv, widgetExtensionMain);
  // Output lost to a full disk or a closed pipe is a failure, whatever the command made of it.
  if (auto closed = platform::closeStandardOutput(); !closed) {
    platform::host::sayLine(closed.error());
    return status == platform::kExitOk ? platform::kExitFailure : status;
  }
  return status;
}

}  // namespace widget_bundle
