#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using FcConfig = struct _FcConfig;
using FcCharSet = struct _FcCharSet;

namespace platform::drawing {

// Where a family of the fallback folders stands in the chain, lower first: Noto Sans (Latin, Greek and
// Cyrillic beyond the bundle's faces); colour emoji, ahead of every face with black-and-white emoji (Noto
// Sans Symbols 2 has 👍, which would split 👍🏽 over two fonts); one Noto Sans face per script; the CJK
// faces; the other Noto faces (serif, monospaced, and scripts with no sans face); anything else; DejaVu last.
int fallbackRank(std::string_view family);

// The families of the chain in their order, from the families found in the fallback folders.
std::vector<std::string> orderFallbackFamilies(std::vector<std::string> families);

// A family of the fallback configuration and the characters its faces cover (owned by the configuration's
// maker, freed with FcCharSetDestroy).
struct FallbackFamily {
  std::string family;
  FcCharSet* coverage = nullptr;
};

// A face a language asks for in a script where the chain's own face would draw it otherwise: Urdu is written
// in Nastaliq, the rest of the Arabic script in Naskh.
struct LanguageFamily {
  std::string language;  // a language subtag ("ur")
  std::string script;    // ISO 15924 ("Arab")
  std::string sample;    // a letter the face draws, to measure its lines by
  FallbackFamily face;
};

// A font configuration with the fallback chain, the chain's families in order, and the faces kept for the
// languages that ask for them.
struct FallbackConfig {
  FcConfig* config = nullptr;
  std::vector<std::string> chain;
  std::vector<FallbackFamily> families;  // the chain's, in its order
  std::vector<LanguageFamily> languageFamilies;
};

// A font configuration of `bundleFiles` with the faces of `fallbackFiles` behind them, and nothing else: the
// files are read through the per-folder caches that fc-cache builds when Debian installs the fonts (no font
// file is opened while a cache is valid), and its rules append the chain to every family asked for, put
// colour emoji first for Pango's "emoji" family, and put the CJK face of the text's language (ja, ko, zh-tw,
// zh-hk) ahead of the other CJK faces.
FallbackConfig makeFallbackConfig(const std::vector<std::filesystem::path>& bundleFiles,
                                  const std::vector<std::filesystem::path>& fallbackFiles);

}  // namespace platform::drawing
