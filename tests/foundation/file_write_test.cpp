// A failed write and a failed close of an output, each reported with its own error. The test binary is
// linked with the C library's write and close wrapped (-Wl,--wrap), so that either fails on demand with an
// error a local file system would not give.
#include "platform/foundation/file_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/read_file.h"
#include "tests/support/temp_dir.h"

namespace {

std::atomic<int> nextWriteFails{0};
std::atomic<int> nextCloseFails{0};

}  // namespace

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_close(int fd);

ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (const int error = nextWriteFails.exchange(0)) {
    errno = error;
    return -1;
  }
  return __real_write(fd, data, size);
}

// The descriptor is closed all the same, as Linux does when close reports an error.
int __wrap_close(int fd) {
  const int error = nextCloseFails.exchange(0);
  const int result = __real_close(fd);
  if (error == 0) return result;
  errno = error;
  return -1;
}
}

namespace {

using testing_support::readFile;

TEST(FileWrite, AFailedWriteAndAFailedCloseAreEachReportedWithTheirOwnError) {
  struct Case {
    int writeError, closeError;
    std::string reported;
  };
  const Case cases[] = {
      {EDQUOT, 0, std::strerror(EDQUOT)},
      {0, EIO, std::strerror(EIO)},
      {ENOSPC, EIO, std::strerror(ENOSPC)},  // the write failed first: its error, not the close's
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    const auto target = dir / "out.png";
    std::ofstream(target) << "before";
    const std::string bytes = "after";
    nextWriteFails = c.writeError;
    nextCloseFails = c.closeError;
    const auto written = platform::writeFileReplacing(target, std::as_bytes(std::span(bytes)));
    nextWriteFails = 0;
    nextCloseFails = 0;
    ASSERT_FALSE(written) << c.reported;
    EXPECT_EQ(written.error(), "cannot write \"" + target.string() + "\": " + c.reported);
    // The target is as it was and no partial file is left beside it.
    EXPECT_EQ(readFile(target), "before");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
  testing_support::TempDir dir;
  const std::string bytes = "whole";
  EXPECT_TRUE(platform::writeFileReplacing(dir / "out.png", std::as_bytes(std::span(bytes))));
  EXPECT_EQ(readFile(dir / "out.png"), "whole");
}

}  // namespace
