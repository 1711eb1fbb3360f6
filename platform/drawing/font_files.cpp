#include "platform/drawing/font_files.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <string>

#include "platform/foundation/markup.h"

namespace platform::ui {
namespace {

const FcChar8* fcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

std::string glob(const std::string& pattern) { return "<glob>" + escapedMarkup(pattern) + "</glob>"; }

// fontconfig's globs know '*' and '?' and no escape, so a name holding either cannot be picked by one.
bool globSafe(const std::string& path) { return path.find_first_of("*?") == std::string::npos; }

bool within(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder.back() == '/' || path[folder.size()] == '/'));
}

bool overlaps(const std::string& folder, const std::vector<std::filesystem::path>& wholeFolders) {
  for (const auto& whole : wholeFolders) {
    const std::string other = whole.lexically_normal().string();
    if (!other.empty() && (within(folder, other) || within(other, folder))) return true;
  }
  return false;
}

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

void addFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files,
                  const std::vector<std::filesystem::path>& wholeFolders) {
  std::map<std::string, std::vector<std::string>> byFolder;
  for (const auto& file : files) byFolder[file.parent_path().string()].push_back(file.string());
  for (const auto& [folder, wanted] : byFolder) {
    bool cached = !folder.empty() && globSafe(folder) &&
                  !overlaps(std::filesystem::path(folder).lexically_normal().string(), wholeFolders) &&
                  FcDirCacheValid(fcText(folder));
    for (const auto& file : wanted) cached = cached && globSafe(file);
    if (!cached) {
      for (const auto& file : wanted) FcConfigAppFontAddFile(config, fcText(file));
      continue;
    }
    // Accepting a file wins over rejecting it, so the folder's other faces (and its subfolders) stay out.
    std::string accepted;
    for (const auto& file : wanted) accepted += glob(file);
    loadFontRules(config, "<fontconfig><selectfont><acceptfont>" + accepted + "</acceptfont><rejectfont>" +
                              glob(folder + "/*") + "</rejectfont></selectfont></fontconfig>");
    FcConfigAppFontAddDir(config, fcText(folder));
  }
}

}  // namespace platform::ui
