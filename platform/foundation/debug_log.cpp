#include "platform/foundation/debug_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/foundation/unicode.h"

namespace platform {
namespace {
std::atomic<bool> enabled{false};
std::mutex writeMutex;
}  // namespace

void setDebugLogEnabled(bool on) { enabled = on; }

void debugLog(std::string_view line) {
  if (!enabled) return;
  // Lines carry outside text (payload fields, addresses, server messages): one entry stays one line, and no
  // escape sequence reaches the terminal.
  const std::string printable = escapingControlCharacters(line);
  std::lock_guard lock(writeMutex);
  std::fwrite(printable.data(), 1, printable.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace platform
