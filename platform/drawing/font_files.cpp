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

void addFontFiles(FcConfig* config, const std::vector<std::filesystem::path>& files) {
  std::map<std::string, std::vector<std::string>> byFolder;
  for (const auto& file : files) byFolder[file.parent_path().string()].push_back(file.string());
  for (const auto& [folder, wanted] : byFolder) {
    bool cached = !folder.empty() && globSafe(folder) && FcDirCacheValid(fcText(folder));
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
