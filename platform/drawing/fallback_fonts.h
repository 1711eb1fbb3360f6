#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using FcConfig = struct _FcConfig;
using FcCharSet = struct _FcCharSet;
using FcFontSet = struct _FcFontSet;
using FcChar32 = unsigned int;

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
  bool cjk = false;    // a CJK face, which the text's language can move ahead of its place
  bool emoji = false;  // the colour emoji face, first in Pango's emoji runs
};

// A face a language asks for in a script where the chain's own face would draw it otherwise: Urdu is written
// in Nastaliq, the rest of the Arabic script in Naskh.
struct LanguageFamily {
  std::string language;  // a language subtag ("ur")
  std::string script;    // ISO 15924 ("Arab")
  std::string sample;    // a letter the face draws, to measure its lines by
  FallbackFamily face;
};

// Which family of a chain is the first with a glyph for a character, remembered per character: a text's
// characters repeat, and the texts of a picture are looked at several times (their families, their clusters),
// each time through up to some two hundred families. Shared by the threads that draw with the chain.
class FirstFamilies {
 public:
  // The index in `families` of the first family covering `c`, or -1.
  int find(const std::vector<FallbackFamily>& families, FcChar32 c);

 private:
  std::mutex mutex_;
  std::map<FcChar32, int> found_;
};

// The fallback chain as the fallback files' descriptions give it: its families in order, the faces languages
// ask for, and the faces of both (owned by the reader's caller: FcFontSetDestroy, FcCharSetDestroy).
struct FallbackChain {
  std::vector<FallbackFamily> families;
  std::vector<LanguageFamily> languageFamilies;
  FcFontSet* faces = nullptr;
  std::map<std::string, std::vector<std::filesystem::path>>
      files;                                             // by family, of the chain and the languages
  std::map<std::string, std::set<std::string>> leftOut;  // the families left out of the chain, by file
  std::shared_ptr<FirstFamilies> firstFamilies = std::make_shared<FirstFamilies>();
};

// The first family of `chain` with a glyph for `c`, or none.
const FallbackFamily* firstFamilyWith(const FallbackChain& chain, FcChar32 c);

// Reads the chain of `fallbackFiles` through the per-folder caches that fc-cache builds when Debian installs
// the fonts (no font file is opened while a cache is valid). A family that adds no character to the ones
// before it in the chain (the serif twin of a sans face, Kufi and Naskh beside Noto Sans Arabic, DejaVu
// Serif) is left out: it would never draw. The CJK faces stay: they differ in glyph shapes, not in coverage.
FallbackChain readFallbackChain(const std::vector<std::filesystem::path>& fallbackFiles);

// The families of `chain` a text needs so that Pango picks for each of its characters the face it would
// pick with the whole chain behind the bundle: the chain's first family, the first family with a glyph for
// each character, and the faces fontconfig's rules can move ahead of it (CJK by language, colour emoji).
// Pango takes the first face of a sorted set with a glyph, and a set of fewer faces keeps their order.
// `languageTag` is the device's, as pango_setup.h writes it.
std::set<std::string> familiesFor(const FallbackChain& chain, std::string_view text,
                                  std::string_view languageTag);

// A font configuration of `bundleFiles` with the faces of `families` of the chain behind them, in the chain's
// order, and the faces languages ask for; nothing else. Its rules append those families to every family
// asked for, put colour emoji first for Pango's "emoji" family, and put the CJK face of the text's language
// (ja, ko, zh-tw, zh-hk) ahead of the other CJK faces. Pango sorts every face of a configuration for each new
// font description, size and language: a configuration of the few families a text needs sorts a few faces
// instead of some two hundred, and picks the same face for every character.
FcConfig* makeFallbackConfig(const std::vector<std::filesystem::path>& bundleFiles,
                             const FallbackChain& chain, const std::set<std::string>& families);

}  // namespace platform::drawing
