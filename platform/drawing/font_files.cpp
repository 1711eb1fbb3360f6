#include "platform/drawing/font_files.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/foundation/markup.h"

namespace platform::drawing {
namespace {

const FcChar8* fcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

std::string glob(const std::string& pattern) { return "<glob>" + escapedMarkup(pattern) + "</glob>"; }

// fontconfig's globs know '*' and '?' and no escape, so a name holding either cannot be picked by one.
bool globSafe(const std::string& path) { return path.find_first_of("*?") == std::string::npos; }

// The folder of a file, as std::filesystem::path::parent_path names it, without splitting the whole path into
// its parts (which cost some two thousand instructions for each of the chain's files).
std::string folderOf(const std::filesystem::path& file) {
  const std::string& name = file.native();
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return {};
  const std::size_t end = name.find_last_not_of('/', slash);
  return end == std::string::npos ? name.substr(0, 1) : name.substr(0, end + 1);
}

std::map<std::string, std::vector<std::string>> byFolder(const std::vector<std::filesystem::path>& files) {
  std::map<std::string, std::vector<std::string>> folders;
  for (const auto& file : files) folders[folderOf(file)].push_back(file.native());
  return folders;
}

std::string fileOf(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(file);
}

// A folder's cache, when it is valid for `config`, and released with it.
class FolderCache {
 public:
  FolderCache(FcConfig* config, const std::string& folder)
      : cache_(folder.empty() ? nullptr : FcDirCacheLoad(fcText(folder), config, nullptr)) {}
  ~FolderCache() {
    if (cache_) FcDirCacheUnload(cache_);
  }
  FolderCache(const FolderCache&) = delete;
  FolderCache& operator=(const FolderCache&) = delete;
  bool valid() const { return cache_ != nullptr; }
  // The folder's faces (their patterns live in the cache's mapping, referenced by the set).
  FcFontSet* copyFaces() const { return FcCacheCopySet(cache_); }
  // The paths the folder's cache lists that `wanted` does not hold: its other font files and its subfolders
  // (which fontconfig would read too).
  std::vector<std::string> othersThan(const std::unordered_set<std::string>& wanted) const {
    std::vector<std::string> others;
    std::unordered_set<std::string> seen;
    FcFontSet* faces = copyFaces();
    for (int i = 0; faces && i < faces->nfont; ++i) {
      std::string file = fileOf(faces->fonts[i]);
      if (!wanted.count(file) && seen.insert(file).second) others.push_back(std::move(file));
    }
    if (faces) FcFontSetDestroy(faces);
    for (int i = 0; i < FcCacheNumSubdir(cache_); ++i)
      others.emplace_back(reinterpret_cast<const char*>(FcCacheSubdir(cache_, i)));
    return others;
  }

 private:
  FcCache* cache_;
};

}  // namespace

bool loadFontRules(FcConfig* config, const std::string& xml) {
  return FcConfigParseAndLoadFromMemory(config, fcText(xml), FcTrue);
}

void useSystemFontCaches(FcConfig* config) {
  loadFontRules(
      config,
      "<fontconfig><cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>"
      "</fontconfig>");
}

void FontFileAdder::add(const std::vector<std::filesystem::path>& files) {
  for (const auto& [folder, wanted] : byFolder(files)) {
    FolderCache cache(config_, folder);
    const bool safe =
        cache.valid() && globSafe(folder) &&
        std::all_of(wanted.begin(), wanted.end(), [](const auto& file) { return globSafe(file); });
    std::vector<std::string> others;
    if (safe) others = cache.othersThan({wanted.begin(), wanted.end()});
    if (!safe ||
        !std::all_of(others.begin(), others.end(), [](const auto& file) { return globSafe(file); })) {
      for (const auto& file : wanted) FcConfigAppFontAddFile(config_, fcText(file));
      continue;
    }
    // fontconfig matches every rule against every face of every folder added after it (and searches its list
    // of rules on each insertion), so the shorter list is written: the folder's other files rejected, or the
    // wanted ones accepted (accepting wins over rejecting) and the rest of the folder rejected. With only the
    // pinned packages installed the fallback folders hold nothing else, and no rule is written at all.
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
    if (rejectedFolders_.count(folder)) {
      accepted = wanted;
    } else if (others.size() <= wanted.size()) {
      for (const auto& file : wanted)
        if (rejectedFiles_.count(file)) accepted.push_back(file);
      rejected = std::move(others);
      rejectedFiles_.insert(rejected.begin(), rejected.end());
    } else {
      accepted = wanted;
      rejected = {folder + "/*"};
      rejectedFolders_.insert(folder);
    }
    if (!accepted.empty() || !rejected.empty()) {
      std::string rules = "<fontconfig><selectfont><acceptfont>";
      for (const auto& file : accepted) rules += glob(file);
      rules += "</acceptfont><rejectfont>";
      for (const auto& file : rejected) rules += glob(file);
      loadFontRules(config_, rules + "</rejectfont></selectfont></fontconfig>");
    }
    FcConfigAppFontAddDir(config_, fcText(folder));
  }
}

void addFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files) {
  FontFileAdder(config).add(files);
}

std::vector<std::string> missingFontFiles(std::span<const std::string_view> files) {
  FcConfig* config = FcConfigCreate();
  useSystemFontCaches(config);
  std::vector<std::string> missing = missingFontFiles(config, files);
  FcConfigDestroy(config);
  return missing;
}

std::vector<std::string> missingFontFiles(FcConfig* config, std::span<const std::string_view> files) {
  // The names asked for, and their folders.
  std::unordered_set<std::string_view> unconfirmed;
  std::set<std::string_view> folders;
  for (const std::string_view name : files) {
    unconfirmed.insert(name);
    const std::size_t slash = name.rfind('/');
    folders.insert(name.substr(0, slash == std::string_view::npos ? 0 : slash));
  }
  for (const std::string_view folder : folders) {
    FolderCache cache(config, std::string(folder));
    FcFontSet* faces = cache.valid() ? cache.copyFaces() : nullptr;
    for (int i = 0; faces && i < faces->nfont && !unconfirmed.empty(); ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(faces->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        unconfirmed.erase(reinterpret_cast<const char*>(file));
    }
    if (faces) FcFontSetDestroy(faces);
  }
  std::vector<std::string> missing;
  for (const std::string_view file : files) {
    struct stat status {};
    if (unconfirmed.count(file) &&
        (::stat(std::string(file).c_str(), &status) != 0 || !S_ISREG(status.st_mode)))
      missing.emplace_back(file);
  }
  return missing;
}

FcFontSet* describeFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files) {
  FcFontSet* described = FcFontSetCreate();
  for (const auto& [folder, wanted] : byFolder(files)) {
    FolderCache cache(config, folder);
    if (!cache.valid()) {
      int count = 0;
      for (const auto& file : wanted) FcFreeTypeQueryAll(fcText(file), ~0u, nullptr, &count, described);
      continue;
    }
    const std::unordered_set<std::string> asked(wanted.begin(), wanted.end());
    FcFontSet* faces = cache.copyFaces();
    for (int i = 0; faces && i < faces->nfont; ++i) {
      if (!asked.count(fileOf(faces->fonts[i]))) continue;
      FcPatternReference(faces->fonts[i]);  // the described set's own reference
      FcFontSetAdd(described, faces->fonts[i]);
    }
    if (faces) FcFontSetDestroy(faces);
  }
  return described;
}

}  // namespace platform::drawing
