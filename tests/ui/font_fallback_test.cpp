#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/json.h"
#include "platform/ui/fallback_fonts.h"
#include "platform/ui/font_registry.h"
#include "platform/ui/layout.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/renderer.h"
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
      orderFallbackFamilies({"DejaVu Serif", "Noto Sans Mono CJK JP", "Noto Sans Symbols2", "DejaVu Sans",
                             "Noto Serif Hebrew", "Noto Sans CJK KR", "Noto Color Emoji", "Noto Sans Hebrew",
                             "Noto Sans CJK SC", "Noto Sans", "Noto Sans Arabic", "Noto Sans Display",
                             "Noto Serif Tibetan", "Noto Sans CJK JP", "Noto Sans Hebrew"}),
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
  TextMeasurer& pango = sharedPangoMeasurer();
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
      if ((image.pixels[static_cast<std::size_t>(y * image.width + x)] >> 24) > 96) {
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
  TextMeasurer& pango = sharedPangoMeasurer();
  TextFonts fonts = pango.lineFonts("a\U0010FFFDb\u0378", "Inter-Regular", 17);
  EXPECT_EQ(fonts.missingGlyphs, 2);

  const double size = 20;
  const double scale = 4;
  double before = pango.lineWidth("x", "Inter-Regular", size) * scale;
  double withBox = pango.lineWidth("x\U0010FFFD", "Inter-Regular", size) * scale;
  ASSERT_GT(withBox - before, 0.3 * size * scale);
  LayoutResult result =
      layout(Text::verbatim("x\U0010FFFDx").font(Font::custom("Inter-Regular", size)), {200, 40});
  codecs::DecodedImage pixels = renderPixels(result, scale);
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
  double ellipsis = sharedPangoMeasurer().lineWidth("…", "Inter-Regular", size) * scale;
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

    codecs::DecodedImage pixels = renderPixels(result, scale);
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
    auto registry = std::make_unique<FontRegistry>(dir / bundle / "Fonts");
    EXPECT_TRUE(registry->faces().empty()) << bundle;
    EXPECT_EQ(registry->resolve("GothamSSm-Book"), "NotoSans-Regular") << bundle;
    EXPECT_EQ(registry->resolve("GothamSSm-Bold"), "NotoSans-Bold") << bundle;
    EXPECT_EQ(registry->resolve("GothamSSm-MediumItalic"), "NotoSans-Italic") << bundle;

    EnvironmentValues env;
    env.textMeasurer = std::make_shared<PangoTextMeasurer>(*registry);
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
  FontRegistry registry(dir / "Fonts");
  ASSERT_EQ(registry.faces().size(), 1u);
  EnvironmentValues env;
  env.textMeasurer = std::make_shared<PangoTextMeasurer>(registry);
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

}  // namespace
}  // namespace platform::ui
