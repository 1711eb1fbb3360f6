/*
 * Moves a regular file by hard-linking it under its new name and unlinking the old one, or by
 * copying its bytes where linking is not possible. Both ways refuse an existing destination, and
 * failures come back as values that hold the errno code and its text. The copy removes the source
 * only after the destination has been written and closed without error.
 */
#include "platform/notifications/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::notifications {
namespace {

FileError fileError(int code, const std::string& what) { return {code, what + ": " + std::strerror(code)}; }

// Copies then removes: the fallback when the two paths lie on different file systems.
std::optional<FileError> copyThenRemove(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fileError(errno, "cannot open " + from);
  // O_EXCL keeps the copy from replacing an existing file, as link does on the direct path.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    ::close(in);
    return fileError(code, "cannot create " + to);
  }
  char buffer[64 * 1024];
  int failure = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 || ::write(out, buffer, static_cast<size_t>(n)) != n) {
      failure = errno ? errno : EIO;
      break;
    }
  }
  ::close(in);
  // Close can report a delayed write error; an earlier failure keeps precedence.
  if (::close(out) != 0 && !failure) failure = errno;
  if (failure) {
    ::unlink(to.c_str());
    return fileError(failure, "cannot copy " + from + " to " + to);
  }
  ::unlink(from.c_str());
  return std::nullopt;
}

}  // namespace

FileManager& FileManager::defaultManager() {
  static FileManager manager;
  return manager;
}

std::optional<FileError> FileManager::moveItem(const URL& source, const URL& destination) const {
  if (!source.isFileURL() || !destination.isFileURL()) return FileError{EINVAL, "not a file URL"};
  const std::string& from = source.path();
  const std::string& to = destination.path();
  struct stat info {};
  // lstat does not follow a symbolic link, so the check below rejects the link itself.
  if (::lstat(from.c_str(), &info) != 0) return fileError(errno, "cannot move " + from);
  if (!S_ISREG(info.st_mode)) return FileError{EINVAL, "not a regular file: " + from};
  // link + unlink instead of rename: rename would silently replace an existing destination.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return std::nullopt;
  }
  // EXDEV means two file systems; an existing destination gives EEXIST and is reported below.
  if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == ENOTSUP)
    return copyThenRemove(from, to);
  return fileError(errno, "cannot move " + from + " to " + to);
}

}  // namespace platform::notifications
