#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using PangoFontMap = struct _PangoFontMap;
using FcConfig = struct _FcConfig;

namespace platform::ui {

// One face of the application font set, found by its PostScript name.
struct FontFace {
  std::string postscriptName;
  std::string family;
  int weight = 400;  // OpenType weight class
  bool italic = false;
};

// The application-only font set: the bundle's font files and the ones its substitution table names, and
// nothing else from the system. Faces are indexed by PostScript name, because Pango matches only family,
// weight and style.
class FontRegistry {
 public:
  // Registers the fonts of `fontsFolder` (its font files and the files listed in substitutions.json).
  explicit FontRegistry(const std::filesystem::path& fontsFolder);
  ~FontRegistry();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  // The calling thread's registry of the main bundle, built on the thread's first use (the start-up cost of
  // fonts). One per thread: Pango's font maps are not for concurrent use (since Pango 1.32.6 even its default
  // map is one per thread), and a render service lays out on several threads at once.
  static FontRegistry& shared();

  // The face drawn for `faceAsked`: itself when registered, else its substitute, else the default face.
  std::string resolve(const std::string& faceAsked) const;
  const FontFace* face(const std::string& postscriptName) const;
  const std::vector<FontFace>& faces() const { return faces_; }
  PangoFontMap* fontMap() const { return fontMap_; }

 private:
  FcConfig* config_ = nullptr;
  PangoFontMap* fontMap_ = nullptr;
  std::vector<FontFace> faces_;
  std::map<std::string, std::size_t> byPostscriptName_;
  std::map<std::string, std::string> substitutions_;
  std::string defaultFace_;
};

}  // namespace platform::ui
