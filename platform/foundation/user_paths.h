#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The user's data folder as the XDG base-directory rules give it: $XDG_DATA_HOME, else $HOME/.local/share;
// none when neither variable is set (each caller picks its own fallback).
std::optional<std::filesystem::path> userDataHome();

}  // namespace platform
