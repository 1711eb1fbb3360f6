#include <iostream>

#include "platform/foundation/exit_status.h"
#include "platform/foundation/standard_output.h"
#include "platform/host/activity_commands.h"
#include "platform/host/serve_command.h"
#include "platform/host/widget_host.h"
#include "widget_host/finish_lesson_activity_bundle.h"
#include "widget_host/week_command.h"

namespace {

// The program's exported main routine: hands the bundle to the widget platform.
int widgetExtensionMain() {
  platform::host::WidgetBundleMain<widget_host::FinishLessonActivityBundle>();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Developer commands join the host's command line before it is read.
  widget_host::addWeekCommand();
  platform::host::addPreviewCommand();
  platform::host::addServeCommand();
  const int status = platform::host::NSExtensionMain(argc, argv, widgetExtensionMain);
  // Output lost to a full disk or a closed pipe is a failure, whatever the command made of it.
  if (auto lost = platform::closeStandardOutput()) {
    std::cerr << "widget-host: " << *lost << "\n";
    return status == platform::kExitOk ? platform::kExitFailure : status;
  }
  return status;
}
