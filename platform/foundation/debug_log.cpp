#include "platform/foundation/debug_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::atomic<bool> enabled{false};
std::mutex writeMutex;
}  // namespace

void setDebugLogEnabled(bool on) { enabled = on; }

void debugLog(std::string_view line) {
  if (!enabled) return;
  std::lock_guard lock(writeMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace platform
