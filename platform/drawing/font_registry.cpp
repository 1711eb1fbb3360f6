#include "platform/drawing/font_registry.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/drawing/fallback_fonts.h"
#include "platform/drawing/font_files.h"
#include "platform/drawing/pango_setup.h"
#include "platform/foundation/file_read.h"
#include "platform/foundation/json.h"
#include "platform/foundation/unicode.h"
#include "platform/ui/bundle.h"

namespace platform::drawing {
namespace {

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

// The weight and slant a PostScript name asks for by its style ("GothamSSm-Bold", "X-LightItalic").
std::pair<int, bool> styleOfName(std::string_view name) {
  const std::string style =
      asciiLowercase(name.substr(name.rfind('-') == std::string_view::npos ? name.size() : name.rfind('-')));
  auto has = [&](const char* part) { return style.find(part) != std::string::npos; };
  bool italic = has("italic") || has("oblique");
  // Longest names first: "semibold" and "extrabold" before "bold", "extralight" before "light".
  constexpr std::pair<const char*, int> kWeights[] = {
      {"thin", 100},     {"hairline", 100},  {"extralight", 200}, {"ultralight", 200}, {"semibold", 600},
      {"demibold", 600}, {"extrabold", 800}, {"ultrabold", 800},  {"heavy", 800},      {"black", 900},
      {"light", 300},    {"medium", 500},    {"bold", 700},
  };
  for (const auto& [part, weight] : kWeights) {
    if (has(part)) return {weight, italic};
  }
  return {400, italic};
}

}  // namespace

void FontFaceIndex::add(FcConfig* config) { add(FcConfigGetFonts(config, FcSetApplication)); }

void FontFaceIndex::add(const FcFontSet* set) {
  if (!set) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* pattern = set->fonts[i];
    FcChar8* postscript = nullptr;
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &postscript) != FcResultMatch) continue;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    FcPatternGetString(pattern, FC_FILE, 0, &file);
    FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset);
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    FontFace face{reinterpret_cast<const char*>(postscript), reinterpret_cast<const char*>(family),
                  FcWeightToOpenType(weight), slant != FC_SLANT_ROMAN,
                  file ? reinterpret_cast<const char*>(file) : ""};
    if (byPostscriptName_.count(face.postscriptName)) continue;
    byPostscriptName_[face.postscriptName] = faces_.size();
    faces_.push_back(std::move(face));
    Coverage coverage{charset, charset != nullptr};
    for (FcChar32 c = 0x20; c < 0x7F && coverage.printableAscii; ++c)
      coverage.printableAscii = FcCharSetHasChar(charset, c);
    coverages_.push_back(coverage);
  }
}

const FontFace* FontFaceIndex::find(const std::string& postscriptName) const {
  auto found = byPostscriptName_.find(postscriptName);
  return found == byPostscriptName_.end() ? nullptr : &faces_[found->second];
}

FontFaceIndex::Coverage FontFaceIndex::coverage(const std::string& postscriptName) const {
  auto found = byPostscriptName_.find(postscriptName);
  return found == byPostscriptName_.end() ? Coverage{} : coverages_[found->second];
}

// The fallback chain and its faces; read by many threads, changed by none.
struct FontRegistry::Fallback {
  FallbackChain chain;
  FontFaceIndex faces;
  std::string firstFamily;  // the chain's first family, which draws everything when the bundle has no face
  Fallback() = default;
  Fallback(const Fallback&) = delete;
  Fallback& operator=(const Fallback&) = delete;
  ~Fallback() {
    for (auto& family : chain.families) FcCharSetDestroy(family.coverage);
    for (auto& family : chain.languageFamilies) FcCharSetDestroy(family.face.coverage);
    if (chain.faces) FcFontSetDestroy(chain.faces);
  }
};

FontRegistry::FontRegistry(const std::filesystem::path& fontsFolder) { registerFonts(fontsFolder); }

FontRegistry::FontRegistry(const std::filesystem::path& fontsFolder,
                           std::vector<std::filesystem::path> fallbackFiles)
    : fallbackFiles_(std::move(fallbackFiles)) {
  registerFonts(fontsFolder);
}

void FontRegistry::registerFonts(const std::filesystem::path& fontsFolder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fontsFolder, error)) {
    if (entry.is_regular_file() && isFontFile(entry.path())) files_.push_back(entry.path());
  }
  std::sort(files_.begin(), files_.end());
  if (auto table = readJson(fontsFolder / "substitutions.json"); table && table->is_object()) {
    if (auto list = table->find("fontFiles"); list != table->end() && list->is_array()) {
      for (const auto& item : *list) {
        if (item.is_string()) files_.push_back(fontsFolder / item.get<std::string>());  // absolute paths stay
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
  useSystemFontCaches(config_);
  FcConfigSetCurrent(config_);
  addFontFiles(config_, files_);
  fontMap_ = newFontMap(config_);
  bundle_.add(config_);
  // A default face the bundle does not hold (its file is missing) is no default: the first face the bundle
  // has, else none, so that `resolve` turns to the fallback chain at the weight asked for.
  if (!bundle_.find(defaultFace_))
    defaultFace_ = bundle_.faces().empty() ? "" : bundle_.faces().front().postscriptName;
}

FontRegistry::~FontRegistry() {
  if (fontMap_) g_object_unref(fontMap_);
  if (fallbackFontMap_) g_object_unref(fallbackFontMap_);
  // Drops the reference FcConfigCreate gave; fontconfig holds its own while a configuration is current,
  // so a registry of a thread that ends releases its sets, and the current one stays. The fallback
  // configuration goes with its last registry.
  if (config_) FcConfigDestroy(config_);
}

FontRegistry& FontRegistry::shared() {
  // Released when its thread ends (a server's workers come and go); the drawing programs end without
  // running destructors, so the main thread's costs nothing at their exit.
  thread_local std::unique_ptr<FontRegistry> registry =
      std::make_unique<FontRegistry>(ui::Bundle::mainBundlePath() / "Fonts");
  return *registry;
}

std::shared_ptr<const FontRegistry::Fallback> FontRegistry::sharedFallback(
    const std::vector<std::filesystem::path>& fallbackFiles) {
  // Weak: a chain lives while a registry uses it, so files changed between two registries (a test's folder
  // made again) are read again.
  static std::mutex mutex;
  static std::map<std::vector<std::filesystem::path>, std::weak_ptr<const Fallback>> built;
  std::lock_guard lock(mutex);
  std::weak_ptr<const Fallback>& entry = built[fallbackFiles];
  if (auto alive = entry.lock()) return alive;
  auto made = std::make_shared<Fallback>();
  made->chain = readFallbackChain(fallbackFiles);
  made->faces.add(made->chain.faces);
  if (!made->chain.families.empty()) made->firstFamily = made->chain.families.front().family;
  entry = made;
  return made;
}

const FontRegistry::Fallback& FontRegistry::fallback() const {
  std::call_once(fallbackOnce_, [this] {
    fallback_ = sharedFallback(fallbackFiles_ ? *fallbackFiles_ : pinnedFallbackFiles());
  });
  return *fallback_;
}

PangoFontMap* FontRegistry::fallbackFontMap(std::string_view text) const {
  const Fallback& chain = fallback();
  std::set<std::string> needed = familiesFor(chain.chain, text, deviceLanguageTag());
  std::lock_guard lock(fallbackMapMutex_);
  // The sample texts are the same for most texts (one set per language and scripts): their families are found
  // once, and a service that met very many mixes of scripts starts over.
  if (sampleFamilies_.size() >= 256) sampleFamilies_.clear();
  auto [samples, fresh] = sampleFamilies_.try_emplace(metricsSamples(text, deviceLanguageTag()));
  if (fresh) samples->second = familiesFor(chain.chain, samples->first, deviceLanguageTag());
  needed.insert(samples->second.begin(), samples->second.end());
  if (fallbackFontMap_ &&
      std::includes(fallbackMapFamilies_.begin(), fallbackMapFamilies_.end(), needed.begin(), needed.end()))
    return fallbackFontMap_;
  // The map grows to the families of every text seen: the texts of one picture mostly share their scripts,
  // and the layouts made on an earlier map keep it.
  fallbackMapFamilies_.insert(needed.begin(), needed.end());
  FcConfig* config = makeFallbackConfig(files_, chain.chain, fallbackMapFamilies_);
  PangoFontMap* made = newFontMap(config);
  FcConfigDestroy(config);  // the map holds its own
  if (fallbackFontMap_) g_object_unref(fallbackFontMap_);
  fallbackFontMap_ = made;
  return made;
}

const std::vector<FallbackFamily>& FontRegistry::fallbackFamilies() const {
  return fallback().chain.families;
}

const std::vector<LanguageFamily>& FontRegistry::languageFamilies() const {
  return fallback().chain.languageFamilies;
}

const FallbackFamily* FontRegistry::firstFallbackFamily(char32_t c) const {
  return firstFamilyWith(fallback().chain, c);
}

std::string FontRegistry::resolve(const std::string& faceAsked) const {
  if (bundle_.find(faceAsked)) return faceAsked;
  if (auto found = substitutions_.find(faceAsked);
      found != substitutions_.end() && bundle_.find(found->second)) {
    return found->second;
  }
  if (!defaultFace_.empty()) return defaultFace_;
  // No face in the bundle at all: the chain's first family, at the weight and slant the name asks for.
  const Fallback& chain = fallback();
  // Plain variables, not a structured binding: clang 14 cannot capture bindings in a lambda.
  const auto style = styleOfName(faceAsked);
  const int weight = style.first;
  const bool italic = style.second;
  const FontFace* best = nullptr;
  auto distance = [&](const FontFace& face) {
    return std::abs(face.weight - weight) + (face.italic == italic ? 0 : 1000);
  };
  for (const auto& face : chain.faces.faces()) {
    if (face.family == chain.firstFamily && (!best || distance(face) < distance(*best))) best = &face;
  }
  return best ? best->postscriptName : "";
}

const FontFace* FontRegistry::face(const std::string& postscriptName) const {
  if (const FontFace* found = bundle_.find(postscriptName)) return found;
  return fallback().faces.find(postscriptName);
}

bool FontRegistry::needsFallback(std::string_view text, const std::string& face) const {
  FontFaceIndex::Coverage coverage = bundle_.coverage(face);
  if (!coverage.charset) return true;
  if (coverage.printableAscii &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return false;
  const auto* cursor = reinterpret_cast<const FcChar8*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    FcChar32 c = 0;
    int length = FcUtf8ToUcs4(cursor, &c, left);
    if (length <= 0) return true;  // not UTF-8: let the fallback map show what it can
    if (asksForEmoji(c) || (drawsGlyph(c) && !FcCharSetHasChar(coverage.charset, c))) return true;
    cursor += length;
    left -= length;
  }
  return false;
}

}  // namespace platform::drawing
