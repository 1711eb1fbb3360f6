#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/result.h"

namespace platform {

// Ownership checks in the manner of ssh's strict modes. On a shared machine a file or folder that decides
// what this user's programs read or write is trusted only when it belongs to the user (or to root) and no one
// else can write it. The checks look at owners and mode bits, never at access(): root passes every access
// check, so access() would wave through a folder another user prepared.

// Passes when the file or folder open at `fd` (shown as `path`) is the user's own; fails with why it is not.
Result<void, std::string> checkPrivate(int fd, const std::filesystem::path& path);

// Passes when `file` and each of its folders up to and including `top` is the user's own (a part that does
// not exist yet passes: it will be created private); fails with why one is not. `file` itself must not be a
// symbolic link, whoever owns it.
Result<void, std::string> checkPrivateChain(const std::filesystem::path& file,
                                            const std::filesystem::path& top);

// Creates `folder` and the folders above it that are missing, each 0700 whatever the umask; fails with why
// one could not be made.
Result<void, std::string> createPrivateFolders(const std::filesystem::path& folder);

// Whether `uid` is this process's user or root: the owners whose files need no further trust.
bool isTrustedOwner(unsigned uid);

}  // namespace platform
