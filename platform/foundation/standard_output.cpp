#include "platform/foundation/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

namespace platform {

Result<void, std::string> closeStandardOutput() {
  // With the streams in step with stdio, flushing std::cout flushes stdout: that is where a write fails.
  errno = 0;
  std::cout.flush();
  bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  int error = errno;
  // Closing reports what the last write left pending (a file system that fails only at close, say).
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return {};
  std::string line = "cannot write the standard output";
  if (error != 0) line += std::string(": ") + std::strerror(error);
  return Failure{std::move(line)};
}

}  // namespace platform
