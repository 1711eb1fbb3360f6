#include "platform/foundation/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/foundation/owned_paths.h"

namespace platform {
namespace {

Failure<FileReadError> fileError(FileReadError::Kind kind, std::string description) {
  return Failure{FileReadError{kind, std::move(description)}};
}

}  // namespace

Result<RegularFile, FileReadError> RegularFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const auto kind =
        errno == ENOENT || errno == ENOTDIR ? FileReadError::Kind::notFound : FileReadError::Kind::cannotOpen;
    return fileError(kind, "cannot open " + path.string());
  }
  RegularFile file(fd, 0, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return fileError(FileReadError::Kind::notRegularFile, "not a regular file: " + path.string());
  }
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

Result<RegularFile, FileReadError> RegularFile::openOwnIn(int folder, const std::string& name,
                                                          const std::filesystem::path& path) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return fileError(FileReadError::Kind::notFound, "no " + path.string());
    if (errno == ELOOP)
      return fileError(FileReadError::Kind::cannotOpen, path.string() + " is a symbolic link, not read");
    return fileError(FileReadError::Kind::cannotOpen, "cannot open " + path.string());
  }
  RegularFile file(fd, 0, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return fileError(FileReadError::Kind::notRegularFile, "not a regular file: " + path.string());
  if (!isTrustedOwner(info.st_uid))
    return fileError(FileReadError::Kind::cannotOpen, path.string() + " belongs to another user (uid " +
                                                          std::to_string(info.st_uid) + "), not read");
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::size_t, FileReadError> RegularFile::read(std::span<std::byte> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileError(FileReadError::Kind::readFailed, "read error on " + path_.string());
    if (n == 0) break;  // the end of the file, which may have shrunk since it was opened
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

Result<Data, FileReadError> readWhole(RegularFile& file, const std::filesystem::path& path,
                                      std::uint64_t maxBytes) {
  if (file.size() > maxBytes) {
    return fileError(FileReadError::Kind::tooLarge, path.string() + " exceeds the byte limit");
  }
  Data data(static_cast<std::size_t>(file.size()));
  auto filled = file.read(data);
  if (!filled) return Failure{filled.error()};
  data.resize(*filled);
  return data;
}

Result<Data, FileReadError> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
  auto file = RegularFile::open(path);
  if (!file) return Failure{file.error()};
  return readWhole(*file, path, maxBytes);
}

}  // namespace platform
