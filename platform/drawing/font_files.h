#pragma once

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using FcConfig = struct _FcConfig;
using FcFontSet = struct _FcFontSet;

namespace platform::drawing {

// Adds the rules of a fontconfig document (`<fontconfig>...</fontconfig>`) to `config`.
bool loadFontRules(FcConfig* config, const std::string& xml);

// Makes `config` read folders through the caches fc-cache writes when Debian installs fonts (and the user's
// own cache folder), so that a folder with a valid cache is listed without opening its font files.
void useSystemFontCaches(FcConfig* config);

// Adds font files to one configuration's application fonts, exactly the files asked for. A folder whose
// cache (in the configuration's cache folders) is valid is read from it whole, with rules that keep only the
// files asked for; the others are opened one by one (FreeType reads each face's character map, about half a
// millisecond a file). fontconfig applies a rule to every folder added after it, so the adder remembers the
// rules it wrote: a folder added again (a bundle face from a fallback folder, then the chain) keeps what
// each addition asks for.
class FontFileAdder {
 public:
  explicit FontFileAdder(FcConfig* config) : config_(config) {}
  void add(const std::vector<std::filesystem::path>& files);

 private:
  FcConfig* config_;
  std::set<std::string> rejectedFolders_;  // every face rejected but those accepted
  std::unordered_set<std::string> rejectedFiles_;
};

// Adds exactly `files` to `config`'s application fonts, in one addition (`FontFileAdder`).
void addFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files);

// The files of `files` that are not there, in their order. A folder whose cache is valid has not changed
// since fc-cache listed it (fontconfig checks the folder's modification time against the cache's), so a file
// its cache lists is there without a look at the file itself: a folder of a few hundred fonts costs one
// cache check instead of a `stat` per file. A file of another folder, or one its cache does not list, is
// looked up. The caches are the system's (useSystemFontCaches), or those of `config`'s cache folders.
std::vector<std::string> missingFontFiles(std::span<const std::string_view> files);
std::vector<std::string> missingFontFiles(FcConfig* config, std::span<const std::string_view> files);

// The faces of `files` as fontconfig describes them (family, style, coverage...), read from the folders'
// caches where they are valid, else from the files; without building a configuration. The caller destroys
// the set (FcFontSetDestroy).
FcFontSet* describeFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files);

}  // namespace platform::drawing
