/*
 * Finds what a drawing would lack before it starts, and words the first lack as one phrase. The
 * check goes in stages, each reached only when the one before passes: the bundle folder, then the
 * faces the substitution table names against those the registry indexed, then the fallback files
 * on disk. The installed hook runs the same stages with the calling thread's registry.
 */
#include "platform/drawing/font_presence.h"

#include <algorithm>
#include <set>

#include "platform/drawing/fallback_font_files.h"
#include "platform/drawing/font_files.h"
#include "platform/drawing/font_registry.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/ui/font_presence.h"

namespace platform::drawing {
namespace {

// The faces substitutions.json asks to be drawn with: every substitute and the default face.
std::vector<std::string> facesNamed(const std::filesystem::path& table) {
  // A table that is absent, unreadable or not a JSON object names no faces, so the face stage
  // passes; FontRegistry likewise takes no substitutions from such a table.
  std::vector<std::string> faces;
  auto text = readWholeFile(table, kMaxWholeFileBytes);
  if (!text) return faces;
  auto json = parseJson(stringView(*text));
  if (!json || !json->is_object()) return faces;
  if (auto map = json->find("substitutions"); map != json->end() && map->is_object()) {
    for (const auto& [asked, drawn] : map->items()) {
      if (drawn.is_string()) faces.push_back(drawn.get<std::string>());
    }
  }
  if (auto face = json->find("defaultFace"); face != json->end() && face->is_string())
    faces.push_back(face->get<std::string>());
  return faces;
}

// With the error code overload a failed lookup gives false instead of throwing, so it too is
// reported as missing.
Result<void, std::string> checkBundleFolder(const std::filesystem::path& bundleRoot) {
  std::error_code error;
  if (std::filesystem::is_directory(bundleRoot, error)) return {};
  return Failure{"the bundle " + bundleRoot.string() + " is missing (give its folder with --resources)"};
}

std::string andMore(std::size_t others) {
  return others == 0 ? "" : " (and " + std::to_string(others) + " more)";
}

}  // namespace

Result<void, std::string> checkFontFiles(const std::filesystem::path& bundleRoot,
                                         const FontRegistry& registry,
                                         std::span<const std::string_view> fallbackFiles) {
  if (auto folder = checkBundleFolder(bundleRoot); !folder) return folder;
  const std::filesystem::path table = bundleRoot / "Fonts" / "substitutions.json";
  std::set<std::string> present;
  for (const FontFace& face : registry.faces()) present.insert(face.postscriptName);
  std::vector<std::string> absent;
  for (const std::string& face : facesNamed(table)) {
    // Several names may map to one absent face; listing it once keeps the count right: three
    // absent faces give the first and " (and 2 more)".
    if (!present.count(face) && std::find(absent.begin(), absent.end(), face) == absent.end())
      absent.push_back(face);
  }
  if (!absent.empty()) {
    return Failure{"no font provides the face " + absent.front() + " that " + table.string() + " names" +
                   andMore(absent.size() - 1)};
  }
  const std::vector<std::string> lost = missingFontFiles(fallbackFiles);
  if (!lost.empty())
    return Failure{"the fallback font " + lost.front() + " is missing" + andMore(lost.size() - 1)};
  return {};
}

void installFontFilesCheck() {
  ui::installFontPresenceCheck([](const std::filesystem::path& bundleRoot) {
    // The folder first: the registry of a folder that is not there would only be built to hold nothing.
    if (auto folder = checkBundleFolder(bundleRoot); !folder) return folder;
    // shared() holds the main bundle's fonts whatever `bundleRoot` is, so the caller must pass
    // that same bundle.
    return checkFontFiles(bundleRoot, FontRegistry::shared(), pinnedFallbackFileNames());
  });
}

}  // namespace platform::drawing
