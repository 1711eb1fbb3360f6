/*
 * Builds a font set in the constructor, then answers lookups by PostScript name. Font files from
 * the folder and from substitutions.json go into one fontconfig configuration, which the Pango
 * font map uses; the faces fontconfig found in them are then read back to fill the index. A caller
 * resolves an asked name to a registered one first, then fetches that face's family, weight and
 * slant.
 */
#include "platform/ui/font_registry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <mutex>

#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/ui/bundle.h"

namespace platform::ui {
namespace {

// The comparison is case-sensitive, so a file ending in .TTF is registered only if
// substitutions.json lists it.
bool isFontFile(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  return extension == ".otf" || extension == ".ttf" || extension == ".ttc";
}

std::optional<Json> readJson(const std::filesystem::path& path) {
  auto text = readWholeFile(path, kMaxWholeFileBytes);
  if (!text) return std::nullopt;
  auto json = parseJson(stringView(*text));
  if (!json) return std::nullopt;
  return std::move(json).value();
}

}  // namespace

FontRegistry::FontRegistry(const std::filesystem::path& fontsFolder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened yields an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(fontsFolder, error)) {
    if (entry.is_regular_file() && isFontFile(entry.path())) files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the choice between duplicate faces and the
  // fallback default face repeatable.
  std::sort(files.begin(), files.end());
  if (auto table = readJson(fontsFolder / "substitutions.json"); table && table->is_object()) {
    if (auto list = table->find("fontFiles"); list != table->end() && list->is_array()) {
      for (const auto& item : *list) {
        if (item.is_string()) files.push_back(fontsFolder / item.get<std::string>());  // absolute paths stay
      }
    }
    if (auto map = table->find("substitutions"); map != table->end() && map->is_object()) {
      for (const auto& [asked, drawn] : map->items()) {
        if (drawn.is_string()) substitutions_[asked] = drawn.get<std::string>();
      }
    }
    if (auto fallback = table->find("defaultFace"); fallback != table->end() && fallback->is_string()) {
      defaultFace_ = fallback->get<std::string>();
    }
  }

  // An application-only configuration made current before any Pango font map exists: otherwise Pango
  // loads the whole system configuration on a thread (measured 58 ms warm instead of 37 ms), and a bundled
  // family also installed system-wide would be shadowed by the system's file.
  config_ = FcConfigCreate();
  for (const auto& file : files)
    FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(file.c_str()));
  FcConfigSetCurrent(config_);
  // Null when Pango lacks the FreeType backend, hence the checks before fontMap_ is used or
  // released.
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (fontMap_) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);

  if (FcFontSet* set = FcConfigGetFonts(config_, FcSetApplication)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* pattern = set->fonts[i];
      FcChar8* postscript = nullptr;
      FcChar8* family = nullptr;
      int weight = FC_WEIGHT_REGULAR;
      int slant = FC_SLANT_ROMAN;
      // A face without a PostScript name could not be looked up, and one without a family could
      // not be matched by Pango.
      if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &postscript) != FcResultMatch) continue;
      if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch) continue;
      // A missing weight or slant leaves the regular, upright value set above.
      FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
      // Fontconfig has its own weight scale: its bold, 200, becomes 700 here. Oblique faces count
      // as italic too.
      FontFace face{reinterpret_cast<const char*>(postscript), reinterpret_cast<const char*>(family),
                    FcWeightToOpenType(weight), slant != FC_SLANT_ROMAN};
      // The first face with a given name wins; later duplicates are dropped.
      if (byPostscriptName_.count(face.postscriptName)) continue;
      byPostscriptName_[face.postscriptName] = faces_.size();
      faces_.push_back(std::move(face));
    }
  }
  // An unregistered default gives way to the first face; with no faces at all it stays as it was,
  // and looking it up gives null.
  if (!byPostscriptName_.count(defaultFace_) && !faces_.empty()) defaultFace_ = faces_.front().postscriptName;
}

FontRegistry::~FontRegistry() {
  if (fontMap_) g_object_unref(fontMap_);
  // The configuration stays current for the process; fontconfig keeps its own reference.
}

FontRegistry& FontRegistry::shared() {
  // Made once and never released, like the platform's registered fonts.
  static FontRegistry* registry = new FontRegistry(Bundle::mainBundlePath() / "Fonts");
  return *registry;
}

// Substitution takes one step: if A maps to B and B to C, and only C is registered, A gets the
// default face.
std::string FontRegistry::resolve(const std::string& faceAsked) const {
  if (byPostscriptName_.count(faceAsked)) return faceAsked;
  if (auto found = substitutions_.find(faceAsked);
      found != substitutions_.end() && byPostscriptName_.count(found->second)) {
    return found->second;
  }
  return defaultFace_;
}

// The pointer refers into faces_, which only the constructor fills, so it holds as long as the
// registry lives.
const FontFace* FontRegistry::face(const std::string& postscriptName) const {
  auto found = byPostscriptName_.find(postscriptName);
  return found == byPostscriptName_.end() ? nullptr : &faces_[found->second];
}

}  // namespace platform::ui
