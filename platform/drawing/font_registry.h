#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/fallback_font_files.h"
#include "platform/drawing/fallback_fonts.h"

using PangoFontMap = struct _PangoFontMap;
using FcConfig = struct _FcConfig;
using FcCharSet = struct _FcCharSet;
using FcFontSet = struct _FcFontSet;

namespace platform::drawing {

// One face of the application font set, found by its PostScript name.
struct FontFace {
  std::string postscriptName;
  std::string family;
  int weight = 400;  // OpenType weight class
  bool italic = false;
  std::string file;  // absolute path of the font file
};

// The faces of one font configuration, indexed by PostScript name, with the characters each one covers.
class FontFaceIndex {
 public:
  // Indexes the application fonts of `config`; the first face of a PostScript name wins.
  void add(FcConfig* config);
  // Indexes the faces of `set` (which outlives the index); the first face of a PostScript name wins.
  void add(const FcFontSet* set);
  const FontFace* find(const std::string& postscriptName) const;
  // The characters a face found here covers (its configuration outlives the index), and whether they include
  // all of printable ASCII, which answers most texts without a lookup per character.
  struct Coverage {
    const FcCharSet* charset = nullptr;
    bool printableAscii = false;
  };
  Coverage coverage(const std::string& postscriptName) const;
  const std::vector<FontFace>& faces() const { return faces_; }

 private:
  std::vector<FontFace> faces_;
  std::vector<Coverage> coverages_;
  std::map<std::string, std::size_t> byPostscriptName_;
};

// The application-only font set: the bundle's font files and the ones its substitution table names, and
// behind them a fallback chain of system faces for every script and for emoji (Noto by script, colour
// emoji, DejaVu last), and nothing else from the system. Faces are indexed by PostScript name, because
// Pango matches only family, weight and style.
//
// Two kinds of font map share the bundle's faces: the bundle's own, for text its faces draw whole, and one
// with families of the fallback chain behind them, for the rest. The chain (its families, what each covers,
// their faces) is read once per process and shared by every thread's registry of the same files (a render
// service's workers). Pango sorts every face of a map for each new description, size and language (2 M
// instructions each over the chain's 223 faces, 0.1 M over the bundle's 8), so a text the bundle covers never
// pays for the chain, and the fallback map holds only the families the texts laid out so far need.
class FontRegistry {
 public:
  // Registers the fonts of `fontsFolder` (its font files and the files listed in substitutions.json); the
  // fallback faces are the pinned chain's (pinnedFallbackFiles(), named only when the chain is read), or
  // `fallbackFiles`, read through the system's font caches.
  explicit FontRegistry(const std::filesystem::path& fontsFolder);
  FontRegistry(const std::filesystem::path& fontsFolder, std::vector<std::filesystem::path> fallbackFiles);
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // The calling thread's registry of the main bundle, built on the thread's first use (the start-up cost of
  // fonts). One per thread: Pango's font maps are not for concurrent use (since Pango 1.32.6 even its default
  // map is one per thread), and a render service lays out on several threads at once.
  static FontRegistry& shared();

  // The face drawn for `faceAsked`: itself when registered, else its substitute, else the default face.
  // A bundle without faces draws with the first face of the fallback chain nearest to the weight and slant
  // the name asks for ("…-Bold", "…-LightItalic").
  std::string resolve(const std::string& faceAsked) const;
  // A face of the bundle, else of the fallback chain (loading it).
  const FontFace* face(const std::string& postscriptName) const;
  // The bundle's faces.
  const std::vector<FontFace>& faces() const { return bundle_.faces(); }
  // Whether `face` lacks a glyph for a character of `text`, or `text` asks for colour emoji.
  bool needsFallback(std::string_view text, const std::string& face) const;
  // The characters a face of the bundle covers; none for a face the bundle lacks.
  const FcCharSet* bundleCoverage(const std::string& face) const { return bundle_.coverage(face).charset; }
  // The fallback chain's families in order, and the faces languages ask for (building the chain).
  const std::vector<FallbackFamily>& fallbackFamilies() const;
  const std::vector<LanguageFamily>& languageFamilies() const;
  // The chain's first family with a glyph for `c`, or none.
  const FallbackFamily* firstFallbackFamily(char32_t c) const;
  // The map of the bundle's faces alone.
  PangoFontMap* fontMap() const { return fontMap_; }
  // A map of the bundle's faces with the families of the fallback chain behind them that `text` needs in the
  // device's language (fallback_fonts.h: familiesFor); Pango picks the same face in it for every character
  // as with the whole chain. Made again, with more families, when a text needs one it lacks; the layouts
  // made on the map before keep it alive.
  PangoFontMap* fallbackFontMap(std::string_view text) const;

 private:
  struct Fallback;
  const Fallback& fallback() const;
  // The process's fallback configuration of these files, built by the first registry that asks.
  static std::shared_ptr<const Fallback> sharedFallback(
      const std::vector<std::filesystem::path>& fallbackFiles);

  std::vector<std::filesystem::path> files_;
  void registerFonts(const std::filesystem::path& fontsFolder);

  std::optional<std::vector<std::filesystem::path>> fallbackFiles_;  // none: the pinned files
  FcConfig* config_ = nullptr;
  PangoFontMap* fontMap_ = nullptr;
  FontFaceIndex bundle_;
  std::map<std::string, std::string> substitutions_;
  std::string defaultFace_;
  mutable std::once_flag fallbackOnce_;
  mutable std::shared_ptr<const Fallback> fallback_;
  mutable std::mutex fallbackMapMutex_;
  mutable std::set<std::string> fallbackMapFamilies_;  // the chain's families in fallbackFontMap_
  mutable std::map<std::string, std::set<std::string>> sampleFamilies_;  // by metricsSamples
  mutable PangoFontMap* fallbackFontMap_ = nullptr;
};

}  // namespace platform::drawing
