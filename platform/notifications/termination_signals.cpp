#include "platform/notifications/termination_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace platform::notifications {

void onTerminationSignal(std::function<void()> cleanUp) {
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&taken, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  std::thread([taken, cleanUp = std::move(cleanUp)] {
    int signal = 0;
    while (::sigwait(&taken, &signal) != 0) {
    }
    cleanUp();
    // Ends the process by the signal itself, so the parent sees how it ended: default action, unblocked in
    // this thread, sent to this thread.
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }).detach();
}

}  // namespace platform::notifications
