#include "platform/drawing/fallback_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "platform/drawing/code_points.h"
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

int FirstFamilies::find(const std::vector<FallbackFamily>& families, FcChar32 c) {
  std::lock_guard lock(mutex_);
  auto [entry, fresh] = found_.try_emplace(c, -1);
  if (fresh) {
    for (std::size_t i = 0; i < families.size(); ++i) {
      if (FcCharSetHasChar(families[i].coverage, c)) {
        entry->second = static_cast<int>(i);
        break;
      }
    }
  }
  return entry->second;
}

const FallbackFamily* firstFamilyWith(const FallbackChain& chain, FcChar32 c) {
  const int index = chain.firstFamilies->find(chain.families, c);
  return index < 0 ? nullptr : &chain.families[static_cast<std::size_t>(index)];
}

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
  // Each family's place computed once, not at every comparison; names break ties.
  std::vector<std::tuple<int, int, std::string>> ranked;
  ranked.reserve(families.size());
  for (auto& family : families)
    ranked.emplace_back(fallbackRank(family), cjkOrder(family), std::move(family));
  std::sort(ranked.begin(), ranked.end());
  families.clear();
  for (auto& entry : ranked) families.push_back(std::move(std::get<2>(entry)));
  return families;
}

FallbackChain readFallbackChain(const std::vector<std::filesystem::path>& fallbackFiles) {
  FcConfig* reader = FcConfigCreate();
  useSystemFontCaches(reader);
  FcFontSet* described = describeFontFiles(reader, fallbackFiles);
  FcConfigDestroy(reader);  // the described faces hold the caches they live in
  // What each family covers, and its faces.
  std::map<std::string, FcCharSet*> coverage;
  std::map<std::string, std::vector<FcPattern*>> facesOf;
  for (int i = 0; i < described->nfont; ++i) {
    FcChar8* family = nullptr;
    FcCharSet* characters = nullptr;
    if (FcPatternGetString(described->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetCharSet(described->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch)
      continue;
    const std::string name = reinterpret_cast<const char*>(family);
    // A family's faces mostly cover the same characters: the first face's set is shared (it lives in the
    // cache), and a copy is merged only when another face adds to it.
    FcCharSet*& covered = coverage[name];
    if (!covered) {
      covered = FcCharSetCopy(characters);
    } else if (!FcCharSetIsSubset(characters, covered)) {
      FcCharSet* merged = FcCharSetUnion(covered, characters);
      FcCharSetDestroy(covered);
      covered = merged;
    }
    facesOf[name].push_back(described->fonts[i]);
  }

  FallbackChain chain;
  chain.faces = FcFontSetCreate();
  auto keep = [&](const std::string& family) {
    auto& files = chain.files[family];
    for (FcPattern* face : facesOf[family]) {
      FcPatternReference(face);  // the chain's own reference
      FcFontSetAdd(chain.faces, face);
      FcChar8* file = nullptr;
      // A collection's faces come one after the other.
      if (FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch &&
          (files.empty() || files.back().native() != reinterpret_cast<const char*>(file)))
        files.emplace_back(reinterpret_cast<const char*>(file));
    }
  };
  std::vector<std::string> families;
  for (const auto& [family, characters] : coverage) families.push_back(family);
  FcCharSet* covered = FcCharSetCreate();
  for (const auto& family : orderFallbackFamilies(std::move(families))) {
    bool cjk = fallbackRank(family) == 3;
    if (isLanguageFace(family)) continue;
    if (!cjk && FcCharSetIsSubset(coverage[family], covered)) {
      for (FcPattern* face : facesOf[family]) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch)
          chain.leftOut[reinterpret_cast<const char*>(file)].insert(family);
      }
      continue;
    }
    FcCharSetMerge(covered, coverage[family], nullptr);
    chain.families.push_back({family, FcCharSetCopy(coverage[family]), cjk, family == "Noto Color Emoji"});
    keep(family);
  }
  FcCharSetDestroy(covered);
  for (const LanguageFace& face : kLanguageFaces) {
    if (auto found = coverage.find(face.family); found != coverage.end()) {
      chain.languageFamilies.push_back({face.language,
                                        face.script,
                                        face.sample,
                                        {face.family, FcCharSetCopy(found->second), false, false}});
      keep(face.family);
    }
  }
  for (const auto& [family, characters] : coverage) FcCharSetDestroy(characters);
  FcFontSetDestroy(described);
  return chain;
}

std::set<std::string> familiesFor(const FallbackChain& chain, std::string_view text,
                                  std::string_view languageTag) {
  std::set<std::string> needed;
  if (chain.families.empty()) return needed;
  needed.insert(chain.families.front().family);
  std::vector<char32_t> characters = codePoints(text);
  // A CJK face stands ahead of its place in the chain where fontconfig's rules find a CJK language: in runs
  // of a CJK script, and on a device in a CJK language in runs of characters of no script (Pango gives those
  // the context's language). Colour emoji stands first in the runs Pango makes of emoji, which hold a
  // character beyond ASCII that it covers.
  const std::string_view language = languageTag.substr(0, languageTag.find('-'));
  const bool cjk = language == "ja" || language == "ko" || language == "zh" ||
                   std::any_of(characters.begin(), characters.end(), [](char32_t c) {
                     GUnicodeScript script = g_unichar_get_script(c);
                     return script == G_UNICODE_SCRIPT_HAN || script == G_UNICODE_SCRIPT_HIRAGANA ||
                            script == G_UNICODE_SCRIPT_KATAKANA || script == G_UNICODE_SCRIPT_HANGUL ||
                            script == G_UNICODE_SCRIPT_BOPOMOFO;
                   });
  // Pango takes the first family with a glyph, or one of those that the rules move ahead of it; the order of
  // the characters does not matter, nor do repeats.
  std::sort(characters.begin(), characters.end());
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  std::vector<const FallbackFamily*> ahead;
  for (const auto& family : chain.families)
    if ((cjk && family.cjk) || family.emoji) ahead.push_back(&family);
  for (char32_t c : characters) {
    if (const FallbackFamily* first = firstFamilyWith(chain, c)) needed.insert(first->family);
    for (const FallbackFamily* family : ahead) {
      if ((family->cjk || c > 0x7F) && FcCharSetHasChar(family->coverage, c)) needed.insert(family->family);
    }
  }
  return needed;
}

FcConfig* makeFallbackConfig(const std::vector<std::filesystem::path>& bundleFiles,
                             const FallbackChain& chain, const std::set<std::string>& families) {
  FcConfig* config = FcConfigCreate();
  useSystemFontCaches(config);
  // The bundle's faces first: a bundle face from a fallback folder stays when the chain's files are added.
  FontFileAdder adder(config);
  adder.add(bundleFiles);
  // A file can hold faces of several families (the CJK collection holds all five): each family of the files
  // added is named in the rules, in the chain's order.
  std::vector<std::filesystem::path> files;
  for (const auto& family : families) {
    if (auto found = chain.files.find(family); found != chain.files.end())
      files.insert(files.end(), found->second.begin(), found->second.end());
  }
  std::set<std::filesystem::path> added(files.begin(), files.end());
  std::vector<std::string> order;
  for (const auto& family : chain.families) {
    const auto& own = chain.files.at(family.family);
    if (std::any_of(own.begin(), own.end(), [&](const auto& file) { return added.count(file) != 0; }))
      order.push_back(family.family);
  }
  for (const auto& family : chain.languageFamilies) {
    const auto& own = chain.files.at(family.face.family);
    files.insert(files.end(), own.begin(), own.end());
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  // The families left out of the chain that share a file with one kept (the monospaced CJK faces) stay out.
  std::set<std::string> leftOut;
  for (const auto& file : files) {
    if (auto found = chain.leftOut.find(file.string()); found != chain.leftOut.end())
      leftOut.insert(found->second.begin(), found->second.end());
  }
  if (!leftOut.empty()) {
    std::string rejected;
    for (const auto& family : leftOut)
      rejected += "<pattern><patelt name=\"family\"><string>" + escapedMarkup(family) +
                  "</string></patelt></pattern>";
    loadFontRules(config, "<fontconfig><selectfont><rejectfont>" + rejected +
                              "</rejectfont></selectfont></fontconfig>");
  }
  adder.add(files);
  loadFontRules(config, rules(order));
  return config;
}

}  // namespace platform::drawing
