#include "platform/host/activity_commands.h"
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
  return platform::host::NSExtensionMain(argc, argv, widgetExtensionMain);
}
