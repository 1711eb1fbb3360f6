#pragma once

#include <filesystem>
#include <string>
#include <vector>

using FcConfig = struct _FcConfig;

namespace platform::ui {

// Adds the rules of a fontconfig document (`<fontconfig>...</fontconfig>`) to `config`.
bool loadFontRules(FcConfig* config, const std::string& xml);

// Makes `config` read folders through the caches fc-cache writes when Debian installs fonts (and the user's
// own cache folder), so that a folder with a valid cache is listed without opening its font files.
void useSystemFontCaches(FcConfig* config);

// Adds exactly `files` to `config`'s application fonts. A folder whose cache is valid is read from it, with
// rules that keep only the files asked for; the others are opened one by one (FreeType reads each face's
// character map, about half a millisecond a file). Caches are checked with the current configuration's cache
// folders; every configuration made here names the same ones (`useSystemFontCaches`).
void addFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files);

}  // namespace platform::ui
