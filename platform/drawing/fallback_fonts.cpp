#include "platform/drawing/fallback_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/drawing/font_files.h"
#include "platform/foundation/markup.h"

namespace platform::drawing {
namespace {

// The CJK faces in the order a text of no CJK language takes them; a CJK language moves its own face ahead.
constexpr std::pair<const char*, const char*> kCjkFaces[] = {
    {"zh-cn", "Noto Sans CJK SC"}, {"zh-tw", "Noto Sans CJK TC"}, {"zh-hk", "Noto Sans CJK HK"},
    {"ja", "Noto Sans CJK JP"},    {"ko", "Noto Sans CJK KR"},
};

// Faces a language asks for, kept in the configuration although they add no character to the chain.
struct LanguageFace {
  const char* language;
  const char* script;
  const char* family;
  const char* sample;
};
constexpr LanguageFace kLanguageFaces[] = {{"ur", "Arab", "Noto Nastaliq Urdu", "\u06D2"}};

bool isLanguageFace(std::string_view family) {
  return std::any_of(std::begin(kLanguageFaces), std::end(kLanguageFaces),
                     [&](const LanguageFace& face) { return family == face.family; });
}

int cjkOrder(std::string_view family) {
  for (std::size_t i = 0; i < std::size(kCjkFaces); ++i)
    if (family == kCjkFaces[i].second) return static_cast<int>(i);
  return static_cast<int>(std::size(kCjkFaces));
}

std::string familyEdit(const std::string& family) {
  return "<edit name=\"family\" mode=\"append_last\" binding=\"strong\"><string>" + escapedMarkup(family) +
         "</string></edit>";
}

std::string rules(const std::vector<std::string>& chain) {
  std::set<std::string> present(chain.begin(), chain.end());
  std::string xml = "<fontconfig>";
  // Pango asks for the family "emoji" on emoji runs; without this the first face with any glyph for the base
  // character wins, and skin tones, flags and families fall apart.
  if (present.count("Noto Color Emoji")) {
    xml +=
        "<alias binding=\"same\"><family>emoji</family><prefer><family>Noto Color Emoji</family></prefer>"
        "</alias>";
  }
  // A colour bitmap face has one strike (Noto Color Emoji: 109 pixels per em) and fontconfig hands it over at
  // that size: scale it to the size asked for, or a 17-point emoji is laid out and drawn 136 points wide.
  xml +=
      "<match target=\"font\"><test name=\"outline\"><bool>false</bool></test>"
      "<edit name=\"pixelsizefixupfactor\" mode=\"assign\"><divide><name target=\"pattern\">pixelsize</name>"
      "<name target=\"font\">pixelsize</name></divide></edit></match>"
      "<match target=\"font\"><test name=\"outline\"><bool>false</bool></test>"
      "<edit name=\"matrix\" "
      "mode=\"assign\"><times><name>matrix</name><matrix><name>pixelsizefixupfactor</name>"
      "<double>0</double><double>0</double><name>pixelsizefixupfactor</name></matrix></times></edit>"
      "<edit name=\"size\" "
      "mode=\"assign\"><divide><name>size</name><name>pixelsizefixupfactor</name></divide>"
      "</edit></match>";
  for (const auto& [language, family] : kCjkFaces) {
    if (!present.count(family)) continue;
    xml += "<match target=\"pattern\"><test name=\"lang\"><string>" + std::string(language) +
           "</string></test>" + familyEdit(family) + "</match>";
  }
  // Both faces of Noto Nastaliq Urdu claim the regular weight (OS/2 class 400), so fontconfig would hand
  // either one to any weight: the style name tells them apart (Semibold and above take the Bold face).
  for (const LanguageFace& face : kLanguageFaces) {
    for (bool bold : {false, true}) {
      xml += std::string("<match target=\"pattern\"><test name=\"family\"><string>") + face.family +
             "</string></test><test name=\"weight\" compare=\"" + (bold ? "more_eq" : "less") +
             "\"><const>demibold</const></test><edit name=\"style\" mode=\"assign\"><string>" +
             (bold ? "Bold" : "Regular") + "</string></edit></match>";
    }
  }
  xml += "<match target=\"pattern\">";
  for (const auto& family : chain) xml += familyEdit(family);
  xml += "</match></fontconfig>";
  return xml;
}

}  // namespace

int fallbackRank(std::string_view family) {
  auto startsWith = [&](std::string_view prefix) { return family.substr(0, prefix.size()) == prefix; };
  auto contains = [&](std::string_view part) { return family.find(part) != std::string_view::npos; };
  if (family == "Noto Sans") return 0;
  if (family == "Noto Color Emoji") return 1;
  if (startsWith("Noto Sans CJK ")) return 3;
  if (startsWith("Noto Sans ") && !contains("Mono") && !contains("Display") && !contains("CJK")) return 2;
  if (startsWith("Noto ")) return 4;
  if (startsWith("DejaVu")) return family == "DejaVu Sans" ? 6 : 7;
  return 5;
}

std::vector<std::string> orderFallbackFamilies(std::vector<std::string> families) {
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  std::stable_sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
    return std::pair(fallbackRank(a), cjkOrder(a)) < std::pair(fallbackRank(b), cjkOrder(b));
  });
  return families;
}

FallbackConfig makeFallbackConfig(const std::vector<std::filesystem::path>& bundleFiles,
                                  const std::vector<std::filesystem::path>& fallbackFiles) {
  FcConfig* config = FcConfigCreate();
  useSystemFontCaches(config);
  // What each family covers, read from the fallback files' descriptions (fc-cache's caches where they are
  // valid) before the configuration takes them: families that add nothing are dropped as it does.
  std::map<std::string, FcCharSet*> coverage;
  {
    FcFontSet* set = describeFontFiles(config, fallbackFiles);
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      FcCharSet* characters = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
          FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch)
        continue;
      FcCharSet*& covered = coverage[reinterpret_cast<const char*>(family)];
      if (!covered) covered = FcCharSetCreate();
      FcCharSetMerge(covered, characters, nullptr);
    }
    FcFontSetDestroy(set);
  }

  // The bundle's faces first: the rules below that drop fallback families must not touch them.
  FontFileAdder files(config);
  files.add(bundleFiles);

  // Pango sorts every face of the configuration for each new font description, so a family that adds no
  // character to the ones before it in the chain (the serif twin of a sans face, Kufi and Naskh beside Noto
  // Sans Arabic, DejaVu Serif) only costs time. The CJK faces stay: they differ in glyph shapes, not in
  // coverage.
  std::vector<std::string> families;
  for (const auto& [family, characters] : coverage) families.push_back(family);
  std::vector<std::string> chain;
  std::vector<FallbackFamily> kept;
  std::string rejected;
  FcCharSet* covered = FcCharSetCreate();
  for (const auto& family : orderFallbackFamilies(std::move(families))) {
    bool cjk = fallbackRank(family) == 3;
    if (isLanguageFace(family)) continue;
    if (!cjk && FcCharSetIsSubset(coverage[family], covered)) {
      rejected += "<pattern><patelt name=\"family\"><string>" + escapedMarkup(family) +
                  "</string></patelt></pattern>";
      continue;
    }
    FcCharSetMerge(covered, coverage[family], nullptr);
    chain.push_back(family);
    kept.push_back({family, FcCharSetCopy(coverage[family])});
  }
  FcCharSetDestroy(covered);
  std::vector<LanguageFamily> languageFamilies;
  for (const LanguageFace& face : kLanguageFaces) {
    if (auto found = coverage.find(face.family); found != coverage.end())
      languageFamilies.push_back(
          {face.language, face.script, face.sample, {face.family, FcCharSetCopy(found->second)}});
  }
  for (const auto& [family, characters] : coverage) FcCharSetDestroy(characters);
  if (!rejected.empty())
    loadFontRules(config, "<fontconfig><selectfont><rejectfont>" + rejected +
                              "</rejectfont></selectfont></fontconfig>");

  files.add(fallbackFiles);
  loadFontRules(config, rules(chain));
  return {config, std::move(chain), std::move(kept), std::move(languageFamilies)};
}

}  // namespace platform::drawing
