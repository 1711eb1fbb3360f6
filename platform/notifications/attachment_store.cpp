#include "platform/notifications/attachment_store.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/foundation/owned_paths.h"
#include "platform/foundation/uuid.h"

namespace platform::notifications {
namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// Copies all of `in` to `out` inside the kernel. sendfile, not copy_file_range: the download folder and the
// store are often on different file systems, which copy_file_range refuses on current kernels.
bool copyAll(int in, int out) {
  for (;;) {
    const ssize_t n = ::sendfile(out, in, nullptr, 1 << 30);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
  }
}

std::string hiddenStagingName() { return "." + randomUUIDString() + ".staged"; }

// Hidden, as the staged files are: whatever lists the store's attachments passes it by.
constexpr const char* kStagingFolderName = ".staging";

}  // namespace

Result<AttachmentStore, std::string> AttachmentStore::open(const std::filesystem::path& path) {
  if (auto created = createPrivateFolders(path); !created) return Failure{created.error()};
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Failure{failure("cannot open the attachment store " + path.string())};
  if (auto checked = checkPrivate(fd.get(), path); !checked)
    return Failure{"refusing the attachment store: " + checked.error()};
  return AttachmentStore(std::move(fd), path);
}

Result<std::filesystem::path, std::string> AttachmentStore::stagingFolder() const {
  const std::filesystem::path path = path_ / kStagingFolderName;
  const bool created = ::mkdirat(fd_.get(), kStagingFolderName, 0700) == 0;
  if (!created && errno != EEXIST) return Failure{failure("cannot create " + path.string())};
  // Opened without following a link: the folder checked is the one inside the store.
  UniqueFd fd(::openat(fd_.get(), kStagingFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return Failure{failure("cannot open " + path.string())};
  // The user's alone whatever the umask; a folder found there keeps its mode and must pass as it is.
  if (created && ::fchmod(fd.get(), 0700) != 0) return Failure{failure("cannot restrict " + path.string())};
  if (auto checked = checkPrivate(fd.get(), path); !checked)
    return Failure{"refusing the staging folder: " + checked.error()};
  return path;
}

Result<StagedAttachment, std::string> AttachmentStore::stage(const std::filesystem::path& source,
                                                             const std::string& name) const {
  const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return Failure{failure("cannot open " + source.string())};
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return Failure{"not a regular file: " + source.string()};
  }
  // On the store's own file system the download itself is staged: the file that was opened and checked
  // (through its descriptor, not its name) is linked under a hidden name, so 50 MB cost a link, not a copy.
  // Only a file of the user's with no other name: no one else holds a name that leads to what is delivered.
  if (info.st_uid == ::geteuid() && info.st_nlink == 1 && ::fchmod(in, 0600) == 0) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", in);
    StagedAttachment linked{in, hiddenStagingName(), name};
    if (::linkat(AT_FDCWD, self, fd_.get(), linked.hiddenName.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      ::unlink(source.c_str());
      return linked;
    }
  }
  StagedAttachment file{::openat(fd_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600), {}, name};
  if (file.fd < 0) {
    // A file system without unnamed files: a hidden name as unguessable as the download's.
    file.hiddenName = hiddenStagingName();
    file.fd = ::openat(fd_.get(), file.hiddenName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600);
  }
  if (file.fd < 0) {
    ::close(in);
    return Failure{failure("cannot create a file in " + path_.string())};
  }
  // Attachments are the user's alone, whatever the umask.
  const bool copied = ::fchmod(file.fd, 0600) == 0 && copyAll(in, file.fd);
  std::string error = copied ? std::string() : failure("cannot copy " + source.string() + " into the store");
  ::close(in);
  if (!copied) {
    discard(file);
    return Failure{std::move(error)};
  }
  ::unlink(source.c_str());
  return file;
}

Result<void, std::string> AttachmentStore::commit(StagedAttachment& file) const {
  int linked = -1;
  if (file.hiddenName.empty()) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.fd);
    linked = ::linkat(AT_FDCWD, self, fd_.get(), file.name.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (a privilege the kernel grants to some callers only).
    if (linked != 0 && errno == ENOENT)
      linked = ::linkat(file.fd, "", fd_.get(), file.name.c_str(), AT_EMPTY_PATH);
  } else {
    linked = ::linkat(fd_.get(), file.hiddenName.c_str(), fd_.get(), file.name.c_str(), 0);
  }
  Result<void, std::string> named;
  if (linked != 0) {
    named = Failure{failure("cannot name " + (path_ / file.name).string())};
  } else {
    // The name must lead to the file written, not to one swapped in under it.
    struct stat written {
    }, atName{};
    if (::fstat(file.fd, &written) != 0 ||
        ::fstatat(fd_.get(), file.name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 ||
        written.st_dev != atName.st_dev || written.st_ino != atName.st_ino) {
      named = Failure{(path_ / file.name).string() + " is not the file that was written"};
    }
  }
  discard(file);
  return named;
}

void AttachmentStore::discard(StagedAttachment& file) const {
  if (!file.hiddenName.empty()) ::unlinkat(fd_.get(), file.hiddenName.c_str(), 0);
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.hiddenName.clear();
}

}  // namespace platform::notifications
