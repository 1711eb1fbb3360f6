#include "platform/foundation/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/foundation/owned_paths.h"
#include "platform/foundation/uuid.h"

namespace platform {
namespace {

std::string failure(const std::string& what, const std::filesystem::path& path) {
  return what + " \"" + path.string() + "\": " + std::strerror(errno);
}

bool writeAll(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// `name` in the folder open at `folder`; `shown` names the target in messages.
Result<void, std::string> writeInFolder(int folder, const std::string& name,
                                        const std::filesystem::path& shown,
                                        std::span<const std::byte> bytes) {
  struct stat existing {};
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(existing.st_mode) &&
      !S_ISLNK(existing.st_mode)) {
    return Failure{"\"" + shown.string() + "\" exists and is not a regular file"};
  }
  // A name no one can guess, so that no one can have put anything there first; O_EXCL and O_NOFOLLOW would
  // refuse whatever they had.
  const std::string partial = "." + randomUUIDString() + ".part";
  const int fd =
      ::openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{failure("cannot create a file beside", shown)};
  const bool written = writeAll(fd, bytes);
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    // A failed write is the first fault, whatever close says after it; otherwise close's own error.
    if (!written) errno = writeErrno;
    std::string error = failure("cannot write", shown);
    ::unlinkat(folder, partial.c_str(), 0);
    return Failure{std::move(error)};
  }
  if (::renameat(folder, partial.c_str(), folder, name.c_str()) != 0) {
    std::string error = failure("cannot write", shown);
    ::unlinkat(folder, partial.c_str(), 0);
    return Failure{std::move(error)};
  }
  return {};
}

}  // namespace

Result<void, std::string> writeFileReplacing(const std::filesystem::path& path,
                                             std::span<const std::byte> bytes) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return Failure{"\"" + path.string() + "\" names no file"};
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  const UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return Failure{failure("cannot open the folder", parent)};
  return writeInFolder(folder.get(), name.string(), path, bytes);
}

Result<OutputFolder, std::string> OutputFolder::open(const std::filesystem::path& folder) {
  // Judged before anything is created: a dangling link of theirs would have the folder made where it points.
  struct stat link {};
  if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !isTrustedOwner(link.st_uid))
    return Failure{"\"" + folder.string() + "\" is a link that belongs to another user"};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Failure{"cannot create \"" + folder.string() + "\": " + error.message()};
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Failure{failure("cannot open the folder", folder)};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Failure{failure("cannot examine", folder)};
  if (!isTrustedOwner(info.st_uid))
    return Failure{"\"" + folder.string() + "\" belongs to another user (uid " + std::to_string(info.st_uid) +
                   ")"};
  return OutputFolder(std::move(fd), folder);
}

Result<void, std::string> OutputFolder::write(const std::string& name,
                                              std::span<const std::byte> bytes) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return Failure{"\"" + name + "\" is not a file name"};
  return writeInFolder(fd_.get(), name, path_ / name, bytes);
}

Result<Data, FileReadError> OutputFolder::read(const std::string& name, std::uint64_t maxBytes) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return Failure{FileReadError{FileReadError::Kind::cannotOpen, "\"" + name + "\" is not a file name"}};
  auto file = RegularFile::openOwnIn(fd_.get(), name, path_ / name);
  if (!file) return Failure{file.error()};
  return readWhole(*file, path_ / name, maxBytes);
}

}  // namespace platform
