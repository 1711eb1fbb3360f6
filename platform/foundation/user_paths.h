#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The user's data folder as the XDG base-directory rules give it: $XDG_DATA_HOME, else $HOME/.local/share,
// else the passwd entry's home/.local/share; always absolute (a relative variable is ignored). None only when
// the user has no passwd entry with an absolute home (each caller picks its own fallback).
std::optional<std::filesystem::path> userDataHome();
// The user's cache folder by the same rules: $XDG_CACHE_HOME, else the home's .cache.
std::optional<std::filesystem::path> userCacheHome();

// The running program's file: the kernel's link to it, not argv[0] (whatever the caller typed: a name found
// on PATH, a symbolic link). Empty when the kernel does not say.
std::filesystem::path runningProgram();

}  // namespace platform
