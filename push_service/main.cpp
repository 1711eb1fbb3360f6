#include "platform/notifications/extension_main.h"
#include "push_service/notification_service.h"

// The extension has no start-up code of its own: the runtime's entry makes the principal class and calls it.
int main(int argc, char** argv) {
  platform::notifications::NSExtensionMain(
      argc, argv, platform::notifications::principalClass<push_service::NotificationService>());
}
