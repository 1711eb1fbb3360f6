#include "platform/foundation/owned_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

Result<void, std::string> checkOwnerAndMode(const struct stat& info, const std::filesystem::path& path) {
  if (!isTrustedOwner(info.st_uid))
    return Failure{"\"" + path.string() + "\" belongs to another user (uid " + std::to_string(info.st_uid) +
                   ")"};
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Failure{"\"" + path.string() + "\" can be written by other users (mode " +
                   std::to_string((info.st_mode >> 6) & 7) + std::to_string((info.st_mode >> 3) & 7) +
                   std::to_string(info.st_mode & 7) + ")"};
  return {};
}

}  // namespace

bool isTrustedOwner(unsigned uid) { return uid == ::geteuid() || uid == 0; }

Result<void, std::string> checkPrivate(int fd, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return Failure{"cannot examine \"" + path.string() + "\": " + std::strerror(errno)};
  return checkOwnerAndMode(info, path);
}

Result<void, std::string> checkPrivateChain(const std::filesystem::path& file,
                                            const std::filesystem::path& top) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) return Failure{"\"" + file.string() + "\" is a symbolic link"};
    if (auto checked = checkOwnerAndMode(info, file); !checked) return checked;
  }
  const std::filesystem::path last = top.lexically_normal();
  // A bare file name lives in the current folder, which is checked like any other.
  for (std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : "."; !folder.empty();
       folder = folder.parent_path()) {
    if (::stat(folder.c_str(), &info) == 0) {
      if (auto checked = checkOwnerAndMode(info, folder); !checked) return checked;
    }
    if (folder.lexically_normal() == last || folder == folder.parent_path()) break;
  }
  return {};
}

Result<void, std::string> createPrivateFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  struct stat info {};
  for (std::filesystem::path at = folder; !at.empty() && ::stat(at.c_str(), &info) != 0;
       at = at.parent_path()) {
    if (errno != ENOENT) return Failure{"cannot examine \"" + at.string() + "\": " + std::strerror(errno)};
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // made meanwhile by someone else: the caller's checks judge it
      return Failure{"cannot create \"" + it->string() + "\": " + std::strerror(errno)};
    }
    // mkdir takes the umask away from 0700; the folder is the user's alone whatever the umask was.
    if (::chmod(it->c_str(), 0700) != 0)
      return Failure{"cannot set the mode of \"" + it->string() + "\": " + std::strerror(errno)};
  }
  return {};
}

}  // namespace platform
