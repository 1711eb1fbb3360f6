#pragma once

#include "platform/notifications/service_extension.h"

namespace platform::notifications {

// The app-extension runtime's entry for a notification service extension (`NSExtensionMain`). Command line:
//   <program> deliver FILE|- [--verbose] [--time-limit SECONDS] [--attachments-dir DIR] [--ca-file FILE]
// It reads the request from the payload file, makes the principal class, serves the request, prints the
// content the system shows as JSON and ends the process (status 0 whether or not the content was changed; 2
// for bad input). It does not return.
[[noreturn]] void NSExtensionMain(int argc, char** argv, const PrincipalClassFactory& principalClass);

}  // namespace platform::notifications
