#include <gtest/gtest.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/drawing/fallback_fonts.h"
#include "platform/drawing/font_registry.h"
#include "platform/drawing/pango_text.h"
#include "platform/drawing/renderer.h"
#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/unicode.h"
#include "platform/ui/layout.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/text.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using testing_support::TempDir;

const TextContent& onlyText(const LayoutResult& result) {
  auto texts = ui_test::nodesOfKind(result, LayoutNodeKind::text);
  EXPECT_EQ(texts.size(), 1u);
  return std::get<TextContent>(texts.at(0)->content);
}

std::string joined(const TextFonts& fonts) {
  std::string out;
  for (const auto& run : fonts.runs) out += run.text;
  return out;
}

// The face of the run that holds `piece`.
std::string faceDrawing(const TextContent& text, const std::string& piece) {
  for (const auto& run : text.fonts.runs) {
    if (run.text.find(piece) != std::string::npos) return run.face;
  }
  return "(no run holds " + piece + ")";
}

// Colour emoji ahead of the symbol faces, one sans face per script, the CJK faces in the order of a text of
// no CJK language (monospaced and serif CJK after them: they would take Han from the sans faces), DejaVu
// last.
TEST(FontFallback, ChainOrderPutsScriptsBeforeDuplicatesAndDejaVuLast) {
  EXPECT_EQ(
      drawing::orderFallbackFamilies({"DejaVu Serif", "Noto Sans Mono CJK JP", "Noto Sans Symbols2",
                                      "DejaVu Sans", "Noto Serif Hebrew", "Noto Sans CJK KR",
                                      "Noto Color Emoji", "Noto Sans Hebrew", "Noto Sans CJK SC", "Noto Sans",
                                      "Noto Sans Arabic", "Noto Sans Display", "Noto Serif Tibetan",
                                      "Noto Sans CJK JP", "Noto Sans Hebrew"}),
      (std::vector<std::string>{"Noto Sans", "Noto Color Emoji", "Noto Sans Arabic", "Noto Sans Hebrew",
                                "Noto Sans Symbols2", "Noto Sans CJK SC", "Noto Sans CJK JP",
                                "Noto Sans CJK KR", "Noto Sans Display", "Noto Sans Mono CJK JP",
                                "Noto Serif Hebrew", "Noto Serif Tibetan", "DejaVu Sans", "DejaVu Serif"}));
}

TEST(FontFallback, TitlesInEveryScriptDrawWithRealFacesOfTheWeightAsked) {
  struct Case {
    std::string title;
    std::string faceAsked;
    std::string piece;
    std::string drawnBy;
  };
  const Case cases[] = {
      {"Deep Work", "GothamSSm-Book", "Deep Work", "Inter-Regular"},
      {"Война и мир", "GothamSSm-Book", "Война", "Inter-Regular"},
      {"שלום עולם", "GothamSSm-Book", "שלום", "NotoSansHebrew-Regular"},
      {"ספר: Sapiens", "GothamSSm-Bold", "ספר", "NotoSansHebrew-Bold"},
      {"مئة عام من العزلة", "GothamSSm-Book", "العزلة", "NotoSansArabic-Regular"},
      {"गोदान", "GothamSSm-Medium", "गोदान", "NotoSansDevanagari-Regular"},
      {"สี่แผ่นดิน", "GothamSSm-Bold", "สี่แผ่นดิน", "NotoSansThai-Bold"},
      {"ノルウェイの森", "GothamSSm-Book", "ノルウェイ", "NotoSansCJKjp-Regular"},
      {"채식주의자", "GothamSSm-Book", "채식주의자", "NotoSansCJKkr-Regular"},
      {"ፍቅር እስከ መቃብር", "GothamSSm-Book", "ፍቅር", "NotoSansEthiopic-Regular"},
      {"Atomic Habits 📚", "SentinelSSm-Book", "📚", "NotoColorEmoji"},
      {"Atomic Habits 📚", "SentinelSSm-Book", "Atomic", "RobotoSlab-Regular"},
      {"I ❤️ books", "GothamSSm-Book", "❤️", "NotoColorEmoji"},
  };
  for (const Case& c : cases) {
    LayoutResult result = layout(Text::verbatim(c.title).font(Font::custom(c.faceAsked, 17)), {1000, 100});
    const TextContent& text = onlyText(result);
    EXPECT_EQ(text.fonts.missingGlyphs, 0) << c.title;
    EXPECT_EQ(faceDrawing(text, c.piece), c.drawnBy) << c.title;
    EXPECT_EQ(joined(text.fonts), text.shown) << c.title;
    for (const auto& run : text.fonts.runs) {
      EXPECT_TRUE(std::filesystem::path(run.file).is_absolute() && std::filesystem::exists(run.file))
          << c.title << ": " << run.file;
    }
  }
}

// A skin tone, a family joined by ZWJ, a flag, a keycap and a ZWJ flag: each one glyph of the colour face,
// as wide as any single emoji, not two to four glyphs side by side.
TEST(FontFallback, EmojiSequencesDrawAsOneGlyph) {
  TextMeasurer& pango = drawing::sharedPangoMeasurer();
  double single = pango.lineWidth("📚", "Inter-Regular", 20);
  ASSERT_GT(single, 10);
  for (const char* sequence : {"👍🏽", "👨‍👩‍👧", "🇯🇵", "1️⃣", "🏳️‍🌈"}) {
    TextFonts fonts = pango.lineFonts(sequence, "Inter-Regular", 20);
    ASSERT_EQ(fonts.runs.size(), 1u) << sequence;
    EXPECT_EQ(fonts.runs[0].face, "NotoColorEmoji") << sequence;
    EXPECT_EQ(fonts.missingGlyphs, 0) << sequence;
    EXPECT_NEAR(pango.lineWidth(sequence, "Inter-Regular", 20), single, 0.01 * single) << sequence;
  }
}

// The vertical extent, in pixel rows, of the ink in columns [from, to) of the picture.
int inkRows(const codecs::DecodedImage& image, int from, int to) {
  int top = image.height;
  int bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = std::max(0, from); x < std::min(image.width, to); ++x) {
      std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x);
      if ((image.pixels[at] >> 24) > 96) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return bottom < top ? 0 : bottom - top + 1;
}

// A character no face has takes room in the line and is drawn as a box taller than the letters beside it,
// so a reader sees that something is missing.
TEST(FontFallback, MissingGlyphsAreCountedAndDrawnAsBoxes) {
  // Private use characters of plane 16 and an unassigned Greek code point: no face of the chain draws them.
  TextMeasurer& pango = drawing::sharedPangoMeasurer();
  TextFonts fonts = pango.lineFonts("a\U0010FFFDb\u0378", "Inter-Regular", 17);
  EXPECT_EQ(fonts.missingGlyphs, 2);

  const double size = 20;
  const double scale = 4;
  double before = pango.lineWidth("x", "Inter-Regular", size) * scale;
  double withBox = pango.lineWidth("x\U0010FFFD", "Inter-Regular", size) * scale;
  ASSERT_GT(withBox - before, 0.3 * size * scale);
  LayoutResult result =
      layout(Text::verbatim("x\U0010FFFDx").font(Font::custom("Inter-Regular", size)), {200, 40});
  codecs::DecodedImage pixels = drawing::renderPixels(result, scale);
  int left = static_cast<int>(ui_test::nodesOfKind(result, LayoutNodeKind::text)[0]->frame.x() * scale);
  int letter = inkRows(pixels, left, left + static_cast<int>(before));
  int box = inkRows(pixels, left + static_cast<int>(before) + 1, left + static_cast<int>(withBox) - 1);
  EXPECT_GT(letter, 0);
  EXPECT_GT(box, letter * 3 / 2);
}

// A cut title keeps "…" at its logical end: at the left of a right-to-left paragraph, at the right of a
// left-to-right one that ends in Hebrew. The dots are a thin band of ink; a letter is at least x-height tall.
TEST(FontFallback, CutTitlesDrawInTheirOwnDirectionWithTheEllipsisAtTheLogicalEnd) {
  struct Case {
    std::string title;
    bool rightToLeft;
  };
  const Case cases[] = {
      {"קיצור תולדות האנושות מאת יובל נח הררי", true},
      {"Sapiens: קיצור תולדות האנושות מאת יובל נח הררי", false},
  };
  const double size = 20;
  const double scale = 4;
  double ellipsis = drawing::sharedPangoMeasurer().lineWidth("…", "Inter-Regular", size) * scale;
  for (const Case& c : cases) {
    View title =
        Text::verbatim(c.title).lineLimit(1).font(Font::custom("GothamSSm-Book", size)).frame(200, 40);
    LayoutResult result = layout(title, {200, 40});
    const TextContent& text = onlyText(result);
    EXPECT_EQ(text.source, c.title);
    ASSERT_EQ(text.shown.substr(text.shown.size() - 3), "…") << c.title;
    EXPECT_EQ(text.fonts.runs.back().text.substr(text.fonts.runs.back().text.size() - 3), "…") << c.title;
    EXPECT_EQ(text.rightToLeft, c.rightToLeft);
    EXPECT_NE(layoutDump(result).dump().find("\"source\":\"" + c.title + "\""), std::string::npos);

    codecs::DecodedImage pixels = drawing::renderPixels(result, scale);
    const Rect& frame = ui_test::nodesOfKind(result, LayoutNodeKind::text)[0]->frame;
    int left = static_cast<int>(frame.x() * scale);
    int right = static_cast<int>(frame.maxX() * scale);
    int dotsBand = static_cast<int>(0.25 * size * scale);
    int letterHeight = static_cast<int>(0.4 * size * scale);
    int leftEnd = inkRows(pixels, left, left + static_cast<int>(ellipsis * 0.8));
    int rightEnd = inkRows(pixels, right - static_cast<int>(ellipsis * 0.8), right);
    int dots = c.rightToLeft ? leftEnd : rightEnd;
    int letters = c.rightToLeft ? rightEnd : leftEnd;
    EXPECT_GT(dots, 0) << c.title;
    EXPECT_LT(dots, dotsBand) << c.title;
    EXPECT_GT(letters, letterHeight) << c.title;
  }
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A bundle without Fonts/, with an empty substitution table or with one whose files are gone, draws every
// face with the chain's first family at the weight the name asks for, with real metrics.
TEST(FontFallback, BundleWithoutFontsLaysOutWithTheChain) {
  TempDir dir;
  writeText(dir / "empty-table" / "Fonts" / "substitutions.json", "{}");
  writeText(dir / "blank-table" / "Fonts" / "substitutions.json", "");
  // The table names files that are not there, and a default face among them.
  writeText(dir / "files-gone" / "Fonts" / "substitutions.json",
            R"({"fontFiles": ["Gone-Regular.otf"], "substitutions": {"GothamSSm-Bold": "Gone-Regular"},)"
            R"( "defaultFace": "Gone-Regular"})");
  for (const char* bundle : {"no-fonts", "empty-table", "blank-table", "files-gone"}) {
    auto registry = std::make_unique<drawing::FontRegistry>(dir / bundle / "Fonts");
    EXPECT_TRUE(registry->faces().empty()) << bundle;
    EXPECT_EQ(registry->resolve("GothamSSm-Book"), "NotoSans-Regular") << bundle;
    EXPECT_EQ(registry->resolve("GothamSSm-Bold"), "NotoSans-Bold") << bundle;
    EXPECT_EQ(registry->resolve("GothamSSm-MediumItalic"), "NotoSans-Italic") << bundle;

    EnvironmentValues env;
    env.textMeasurer = std::make_shared<drawing::PangoTextMeasurer>(*registry);
    LayoutResult result =
        layout(Text::verbatim("Your Streak שלום").font(Font::custom("GothamSSm-Bold", 12)), {200, 100}, env);
    const LayoutNode& node = *ui_test::nodesOfKind(result, LayoutNodeKind::text).at(0);
    EXPECT_GT(node.frame.height(), 12) << bundle;
    EXPECT_LT(node.frame.height(), 24) << bundle;
    EXPECT_LT(node.frame.width(), 200) << bundle;
    const auto& text = std::get<TextContent>(node.content);
    EXPECT_EQ(text.fonts.missingGlyphs, 0) << bundle;
    EXPECT_EQ(faceDrawing(text, "Your"), "NotoSans-Bold") << bundle;
    EXPECT_EQ(faceDrawing(text, "שלום"), "NotoSansHebrew-Bold") << bundle;
    env.textMeasurer.reset();
  }
}

// A bundle face that lives in a folder of the fallback chain leaves that folder's other faces to the chain.
TEST(FontFallback, ABundleFaceFromAFallbackFolderLeavesTheFolderToTheChain) {
  TempDir dir;
  writeText(dir / "Fonts" / "substitutions.json",
            R"({"fontFiles": ["/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"],)"
            R"( "defaultFace": "NotoSans-Regular"})");
  drawing::FontRegistry registry(dir / "Fonts");
  ASSERT_EQ(registry.faces().size(), 1u);
  EnvironmentValues env;
  env.textMeasurer = std::make_shared<drawing::PangoTextMeasurer>(registry);
  LayoutResult result = layout(Text::verbatim("Streak שלום"), {200, 100}, env);
  const auto& text = std::get<TextContent>(ui_test::nodesOfKind(result, LayoutNodeKind::text).at(0)->content);
  EXPECT_EQ(text.fonts.missingGlyphs, 0);
  EXPECT_EQ(faceDrawing(text, "Streak"), "NotoSans-Regular");
  EXPECT_EQ(faceDrawing(text, "שלום"), "NotoSansHebrew-Regular");
  env.textMeasurer.reset();
}

// Metrics no face gives stop the layout with a message naming the text; no frame is made of them.
TEST(TextMeasure, AbsurdOrNonFiniteMeasuresAreOurFault) {
  class BrokenMeasurer : public FixedAdvanceTextMeasurer {
   public:
    BrokenMeasurer(double width, double height) : width_(width), height_(height) {}
    double lineHeight(const std::string&, double) override { return height_; }
    double lineWidth(std::string_view, const std::string&, double) override { return width_; }

   private:
    double width_;
    double height_;
  };
  struct Case {
    double width;
    double height;
  };
  for (const Case& c :
       {Case{NAN, 14}, Case{40, INFINITY}, Case{40, 1'220'000}, Case{-1, 14}, Case{1e7, 14}}) {
    EnvironmentValues env;
    env.textMeasurer = std::make_shared<BrokenMeasurer>(c.width, c.height);
    try {
      layout(Text::verbatim("Deep Work").font(Font::custom("GothamSSm-Book", 12)), {200, 100}, env);
      ADD_FAILURE() << c.width << " x " << c.height << " was laid out";
    } catch (const TextMeasureError& error) {
      EXPECT_NE(std::string(error.what()).find("\"Deep Work\""), std::string::npos) << error.what();
    }
  }
}

// Titles in every script the Noto faces cover, each grapheme cluster drawn whole by one face: no dotted
// circle where a base and its marks landed in two faces, no emoji sequence fallen apart after any script.
TEST(FontFallback, EveryClusterDrawsWholeInOneFace) {
  const char* const titles[] = {
      "பலவகை வண்ணம் புத்தகம்",
      "ಕನ್ನಡ ಸಾಹಿತ್ಯ",
      "മലയാളം കഥകൾ",
      "తెలుగు కథలు",
      "ગુજરાતી વાર્તા",
      "ਪੰਜਾਬੀ ਕਹਾਣੀਆਂ",
      "বাংলা উপন্যাস",
      "ଓଡ଼ିଆ ଗଳ୍ପ",
      "සිංහල නවකතා",
      "मराठी कादंबरी",
      "नेपाली उपन्यास",
      "ខ្មែរ ការអាន",
      "ພາສາລາວ",
      "မြန်မာစာ",
      "བོད་ཡིག",
      "ꦧꦱꦗꦮ",
      "ᬅᬓ᭄ᬱᬭᬩᬮᬶ",
      "ᮘᮞ ᮞᮥᮔ᮪ᮓ",
      "ᨅᨔ ᨕᨘᨁᨗ",
      "ꤊꤢꤛꤢ꤭ ꤜꤟꤤ꤬",
      "ᥖᥭᥰ ᥖᥬᥳ",
      "ᦺᦑᦟᦹᧉ",
      "ꪼꪕꪒꪾ",
      "ᨲᩫ᩠ᨾᩮᩬᩥᨦ",
      "𑄌𑄋𑄴𑄟𑄳𑄦",
      "ꯃꯤꯇꯩ ꯃꯌꯦꯛ",
      "ᱥᱟᱱᱛᱟᱲᱤ",
      "ߒߞߏ",
      "𞤆𞤵𞤤𞤢𞤪",
      "ⵜⴰⵎⴰⵣⵉⵖⵜ",
      "ᏣᎳᎩ",
      "ᐃᓄᒃᑎᑐᑦ",
      "ꕙꔤ",
      "ދިވެހި",
      "ܣܘܪܝܝܐ",
      "ئۇيغۇرچە",
      "پښتو کتابونه",
      "کتاب‌های فارسی",
      "שָׁלוֹם עוֹלָם",
      "ፍቅር እስከ መቃብር",
      "ქართული",
      "Հայերեն",
      "Ελληνικά",
      "Tiếng Việt",
      "ꓡꓲꓢꓳ",
      "ꆈꌠꁱꂷ",
      "ᠮᠣᠩᠭᠣᠯ",
      "𐌲𐌿𐍄𐌹𐍃𐌺",
      "ᚠᚢᚦᚨᚱᚲ",
      "ខ្មែរ 👨‍👩‍👧 🇰🇭 👍🏽",
      "தமிழ் 🏳️‍🌈",
      "ဗမာ 👩🏾‍💻",
      "ꦗꦮ 🇯🇵",
      "عربي 👍🏽",
      "हिन्दी 👨‍👩‍👧",
  };
  TextMeasurer& pango = drawing::sharedPangoMeasurer();
  for (const char* title : titles) {
    for (const char* face : {"Inter-Regular", "Inter-Bold"}) {
      TextFonts fonts = pango.lineFonts(title, face, 17);
      EXPECT_EQ(fonts.brokenClusters, 0) << title << " in " << face;
      EXPECT_EQ(fonts.missingGlyphs, 0) << title << " in " << face;
    }
  }
  // Tamil letters that Noto Sans Grantha also has stay with their vowel signs in Noto Sans Tamil.
  TextFonts tamil = pango.lineFonts("பலவகை வண்ணம்", "Inter-Regular", 17);
  ASSERT_EQ(tamil.runs.size(), 1u);
  EXPECT_EQ(tamil.runs[0].face, "NotoSansTamil-Regular");
  // An emoji after Khmer is as wide as on its own: one glyph, not a family of three.
  double khmer = pango.lineWidth("ខ្មែរ", "Inter-Regular", 20);
  for (const char* emoji : {"👨‍👩‍👧", "🇰🇭", "👍🏽"}) {
    double alone = pango.lineWidth(emoji, "Inter-Regular", 20);
    EXPECT_NEAR(pango.lineWidth(std::string("ខ្មែរ") + emoji, "Inter-Regular", 20), khmer + alone, 0.5)
        << emoji;
  }
}

// The weekday letters of every locale ICU knows (its narrow standalone names, and the first character of the
// full names), and as titles its full weekday and month names, real words in every script CLDR writes, laid
// out on a device of that locale: wherever a Noto face covers them, no cluster is broken.
TEST(FontFallback, WeekdayLettersAndNamesOfEveryLocaleDrawWhole) {
  std::map<std::string, std::set<std::string>> lettersByLocale;
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locales[i], status);
    if (U_FAILURE(status)) continue;
    std::set<std::string>& letters = lettersByLocale[locales[i].getName()];
    int32_t days = 0;
    const icu::UnicodeString* narrow =
        symbols.getWeekdays(days, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    std::string utf8;
    for (int32_t d = 1; d < days; ++d) letters.insert(narrow[d].toUTF8String(utf8.erase()));
    const icu::UnicodeString* full =
        symbols.getWeekdays(days, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int32_t d = 1; d < days; ++d) {
      letters.insert(full[d].toUTF8String(utf8.erase()));
      letters.insert(firstGrapheme(utf8));
    }
    int32_t months = 0;
    const icu::UnicodeString* monthNames =
        symbols.getMonths(months, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int32_t m = 0; m < months; ++m) letters.insert(monthNames[m].toUTF8String(utf8.erase()));
  }
  ASSERT_GT(lettersByLocale.size(), 500u);
  std::size_t drawn = 0;
  for (const auto& [locale, letters] : lettersByLocale) {
    DeviceSettings device;
    device.localeId = locale;
    ScopedDeviceSettings scope(device);
    for (const auto& letter : letters) {
      TextFonts fonts = drawing::sharedPangoMeasurer().lineFonts(letter, "Inter-Bold", 12);
      if (fonts.missingGlyphs > 0) continue;  // no Noto face covers it
      ++drawn;
      EXPECT_EQ(fonts.brokenClusters, 0) << locale << ": " << letter;
    }
  }
  EXPECT_GT(drawn, 10000u);
}

// Urdu draws in Nastaliq, at the weight asked, on lines tall enough for it: Urdu text anywhere (its own
// letters tell it), and any Arabic-script text on an Urdu device; Arabic elsewhere stays in Naskh. Measures
// follow the device's language, not what was measured before under another.
TEST(FontFallback, UrduDrawsInNastaliqWithTheLineHeightItNeeds) {
  TextMeasurer& pango = drawing::sharedPangoMeasurer();
  auto faceOf = [&](const char* text, const char* face) {
    return pango.lineFonts(text, face, 17).runs.at(0).face;
  };
  EXPECT_EQ(faceOf("کہانیاں", "Inter-Regular"), "NotoNastaliqUrdu-Regular");
  EXPECT_EQ(faceOf("کہانیاں", "Inter-Bold"), "NotoNastaliqUrdu-Bold");
  EXPECT_EQ(faceOf("اردو", "Inter-Regular"), "NotoSansArabic-Regular");
  double naskhWidth = pango.lineWidth("اردو", "Inter-Regular", 17);
  double latinLine = pango.lineHeight("Inter-Regular", 17);
  {
    DeviceSettings device;
    device.localeId = "ur_PK";
    ScopedDeviceSettings urdu(device);
    EXPECT_EQ(faceOf("اردو", "Inter-Regular"), "NotoNastaliqUrdu-Regular");
    EXPECT_NE(pango.lineWidth("اردو", "Inter-Regular", 17), naskhWidth);
    LayoutResult result = layout(Text::verbatim("اردو").font(Font::custom("GothamSSm-Book", 17)), {300, 200});
    const LayoutNode& node = *ui_test::nodesOfKind(result, LayoutNodeKind::text).at(0);
    EXPECT_GT(node.frame.height(), 1.5 * latinLine);
    // The ink stays inside the text's frame: nothing drawn above or below it.
    const double scale = 2;
    codecs::DecodedImage pixels = drawing::renderPixels(result, scale);
    EXPECT_GT(inkRows(pixels, 0, pixels.width), 0);
    EXPECT_LE(inkRows(pixels, 0, pixels.width), std::ceil(node.frame.height() * scale) + 1);
  }
  EXPECT_EQ(pango.lineWidth("اردو", "Inter-Regular", 17), naskhWidth);
}

// An unspaced Chinese title wraps between ideographs at full size rather than shrinking as one long word.
TEST(FontFallback, UnspacedChineseWrapsInsteadOfShrinking) {
  const std::string title = "我们每天学习一点点新东西";
  double wide = drawing::sharedPangoMeasurer().lineWidth(title, "Inter-Regular", 17);
  View view =
      Text::verbatim(title).font(Font::custom("GothamSSm-Book", 17)).lineLimit(3).minimumScaleFactor(0.5);
  LayoutResult result = layout(view, {wide / 2.5, 200});
  const auto& text = onlyText(result);
  EXPECT_EQ(text.size, 17);
  EXPECT_EQ(text.lines.size(), 3u);
  EXPECT_EQ(text.fonts.brokenClusters, 0);
}

}  // namespace
}  // namespace platform::ui
