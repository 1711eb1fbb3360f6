#pragma once

#include <string>

using PangoContext = struct _PangoContext;
using PangoFontDescription = struct _PangoFontDescription;

namespace platform::ui {

class FontRegistry;

// Sets a context up for layout numbers that do not depend on the drawing scale: 72 dpi, hinting off, hint
// metrics off, grey antialiasing, unrounded glyph positions.
void configurePangoContext(PangoContext* context);

// The device locale as a language tag for Pango and fontconfig ("ja_JP" → "ja", "zh_Hant" → "zh-tw",
// "de_DE" → "de-de"): it picks the CJK face of the locale (Japanese kanji differ from Chinese hanzi), and the
// sample language of each other script.
std::string languageTag(std::string localeId);
// Gives a context of the fallback chain the language of the device's locale, when that changed. Contexts of
// the bundle's faces alone keep Pango's default: their text needs no face chosen by language.
void useDeviceLanguage(PangoContext* context);

// The Pango description of a face of `registry` at `size` points; the caller frees it.
PangoFontDescription* describeFace(FontRegistry& registry, const std::string& face, double size);

}  // namespace platform::ui
