#pragma once

#include <functional>

namespace platform::notifications {

// Runs `cleanUp` when SIGINT, SIGTERM or SIGHUP arrives, then ends the process by that same signal, as it
// would have ended without us. A thread of its own takes the signals with sigwait, so `cleanUp` may do what
// any thread may (lock, allocate, remove files); no code runs inside a signal handler. Call once, before any
// other thread starts: threads made later inherit the mask that keeps the signals away from them. A signal
// the process was started ignoring (nohup, a background job) stays ignored.
void onTerminationSignal(std::function<void()> cleanUp);

}  // namespace platform::notifications
