#pragma once

// Which fonts a bundle draws with, each with a hash of its bytes: what the goldens record beside their
// pictures and what the render service's entity tags depend on, taken by one rule for both.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform::drawing {

// "fnv1a64x4:" and 16 hex digits of the file's contents, or "unreadable" (a missing file included).
std::string fontFileHash(const std::filesystem::path& path);

// fontFileHash of each of the bundle's Fonts/ files (named "Fonts/<file>"), of the font files its
// Fonts/substitutions.json names ("fontFiles", by that name) and of each of `fallbackFiles` (by its path).
std::map<std::string, std::string> fontFileHashes(const std::filesystem::path& bundle,
                                                  const std::vector<std::filesystem::path>& fallbackFiles);

}  // namespace platform::drawing
