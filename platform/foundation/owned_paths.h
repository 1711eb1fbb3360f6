#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Ownership checks in the manner of ssh's strict modes. On a shared machine a file or folder that decides
// what this user's programs read or write is trusted only when it belongs to the user (or to root) and no one
// else can write it. The checks look at owners and mode bits, never at access(): root passes every access
// check, so access() would wave through a folder another user prepared.

// Why the file or folder open at `fd` (shown as `path`) is not the user's own; none when it is.
std::optional<std::string> notPrivate(int fd, const std::filesystem::path& path);

// Why `file` or one of its folders up to and including `top` is not the user's own; none when each is (a
// part that does not exist yet passes: it will be created private). `file` itself must not be a symbolic
// link, whoever owns it.
std::optional<std::string> notPrivateChain(const std::filesystem::path& file,
                                           const std::filesystem::path& top);

// Creates `folder` and the folders above it that are missing, each 0700 whatever the umask; why it failed,
// or none.
std::optional<std::string> createPrivateFolders(const std::filesystem::path& folder);

// Whether `uid` is this process's user or root: the owners whose files need no further trust.
bool isTrustedOwner(unsigned uid);

}  // namespace platform
