/*
 * Checks how images and translated texts resolve through a bundle folder on disk. The fixture
 * writes a fresh folder of assets and a string catalogue for each test and puts a bundle over it
 * into an environment. Tests adjust that environment's display scale, localization or locale, lay
 * out a view, then pick the image or text node out of the result and compare its frame and
 * content. Catalogue parsing is also tested on its own, without the fixture, because there the
 * error text matters as well as the refusal.
 */
#include "platform/ui/bundle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/codecs/encode_png.h"
#include "platform/drawing/renderer.h"
#include "platform/foundation/json.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using testing_support::TempDir;

// One colour fills the whole image, so a single pixel is enough to tell later which file was
// loaded.
codecs::DecodedImage solid(int width, int height, std::uint32_t argb) {
  return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

// Binary mode keeps the bytes as given, which the PNG fragments need. The stream is a temporary,
// so the file is flushed and closed before the function returns.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A small bundle: a 2:1 logo at 2x and 3x, a corrupt asset, an oversized one, and a German string table.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "Assets");
    // Both files measure 32 x 16 points: 64 x 32 pixels at 2x and 96 x 48 at 3x. Only the colour
    // tells them apart.
    for (const auto& [image, name] : {std::pair{solid(64, 32, 0xFFFF0000), "logo@2x.png"},
                                      std::pair{solid(96, 48, 0xFF0000FF), "logo@3x.png"}}) {
      // A failed ASSERT in SetUp leaves it at once and the test body is not run, so no test works
      // on a half-made bundle.
      const auto written = codecs::writePng(image, dir_.path() / "Assets" / name);
      ASSERT_TRUE(written) << written.error();
    }
    // The eight signature bytes are right but no chunk follows, so the file looks like a PNG only
    // at its start.
    writeText(dir_.path() / "Assets" / "corrupt@3x.png", "\x89PNG\r\n\x1a\nnot really a png");
    // A valid PNG header that claims 100000 × 100000 pixels: refused before anything is allocated.
    std::string bomb("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
    // The explicit length of 33 keeps the zero bytes, at the first of which the string would
    // otherwise end: 8 of signature, 4 of chunk length, 4 of type, 13 of header data and 4 of
    // checksum.
    writeText(dir_.path() / "Assets" / "bomb@3x.png", bomb);
    // The gaps are deliberate. Russian "%lld Days" has neither zero nor other, Russian "%lld
    // Lessons" lacks few and many, and "Your Streak" exists in German only, so each fallback has a
    // key that reaches it.
    writeText(dir_.path() / "Localizable.xcstrings",
              R"({"sourceLanguage": "en", "version": "1.0", "strings": {
      "Your Streak": {"localizations": {"de": {"stringUnit": {"state": "translated", "value": "Deine Serie"}}}},
      "%lld": {"localizations": {"ar": {"stringUnit": {"state": "translated", "value": "%lld"}}}},
      "%lld Days": {"localizations": {
        "de": {"stringUnit": {"state": "translated", "value": "%lld Tage"}},
        "ar": {"variations": {"plural": {
          "zero": {"stringUnit": {"state": "translated", "value": "لا أيام"}},
          "one": {"stringUnit": {"state": "translated", "value": "يوم واحد"}},
          "two": {"stringUnit": {"state": "translated", "value": "يومان"}},
          "few": {"stringUnit": {"state": "translated", "value": "%lld أيام"}},
          "many": {"stringUnit": {"state": "translated", "value": "%lld يومًا"}},
          "other": {"stringUnit": {"state": "translated", "value": "%lld يوم"}}}}},
        "ru": {"variations": {"plural": {
          "one": {"stringUnit": {"state": "translated", "value": "%lld день"}},
          "few": {"stringUnit": {"state": "translated", "value": "%lld дня"}},
          "many": {"stringUnit": {"state": "translated", "value": "%lld дней"}}}}}}},
      "%lld Lessons": {"localizations": {
        "ru": {"variations": {"plural": {
          "zero": {"stringUnit": {"state": "translated", "value": "нет"}},
          "one": {"stringUnit": {"state": "translated", "value": "%lld урок"}},
          "other": {"stringUnit": {"state": "translated", "value": "%lld уроков"}}}}}}}}})");
    env_ = ui_test::fakeEnvironment();
    env_.bundle = std::make_shared<Bundle>(dir_.path());
  }

  // Passes the environment as it stands at the call, so a test must change env_ first. The default
  // size is also what makes a drawing at scale 1 come out 100 pixels wide.
  LayoutResult lay(const View& view, Size size = {100, 100}) { return layout(view, size, env_); }

  // Declared before env_ and so destroyed after it: the environment lets go of its bundle before
  // the folder object goes.
  TempDir dir_;
  EnvironmentValues env_;
};

TEST_F(BundleTest, PicksTheVariantForTheDisplayScaleAndSizesInPoints) {
  struct Case {
    double scale;
    std::uint32_t pixel;
  };
  // Scale 1 has no file of its own and takes the 2x one. The size stays 32 x 16 because pixels are
  // divided by the scale of the file, not of the display: 64 / 2 = 32.
  for (const Case& c : {Case{3, 0xFF0000FF}, Case{2, 0xFFFF0000}, Case{1, 0xFFFF0000}}) {
    env_.displayScale = c.scale;
    LayoutResult result = lay(Image("logo"));
    auto image = ui_test::nodesOfKind(result, LayoutNodeKind::image)[0];
    EXPECT_EQ(image->frame.size, (Size{32, 16})) << c.scale;  // not resizable: its point size
    EXPECT_EQ(std::get<ImageContent>(image->content).image->pixels[0], c.pixel) << c.scale;
  }
}

TEST_F(BundleTest, IconImageFitsTheSquareAndClips) {
  // Fitting 32 x 16 into 32 x 32 keeps scale 1 and leaves 16 points of height, half of them above,
  // hence y = 8. The clip leaves the image's own frame as it is.
  View icon = Image("logo")
                  .resizable()
                  .aspectRatio(std::nullopt, ContentMode::fit)
                  .frame(32, 32)
                  .clipShape(RoundedRectangle(4));
  LayoutResult result = lay(icon, {32, 32});
  EXPECT_EQ(ui_test::nodesOfKind(result, LayoutNodeKind::image)[0]->frame, (Rect{{0, 8}, {32, 16}}));
  // Filling takes the larger ratio, 26 / 16 = 1.625, giving 52 x 26. The overhang is split evenly:
  // (26 - 52) / 2 = -13.
  View cover = Image("logo").resizable().aspectRatio(std::nullopt, ContentMode::fill).frame(26, 26);
  EXPECT_EQ(ui_test::nodesOfKind(lay(cover, {26, 26}), LayoutNodeKind::image)[0]->frame,
            (Rect{{-13, 0}, {52, 26}}));
}

TEST_F(BundleTest, BadAssetsAreNoImageNeverAFailure) {
  for (const char* name : {"missing", "corrupt", "bomb", "../Localizable", ""}) {
    // The fixed frame gives the view a size even with no picture, so the node can be found and the
    // dump has the image as the frame's child.
    LayoutResult result = lay(Image(name).resizable().frame(20, 20));
    auto image = ui_test::nodesOfKind(result, LayoutNodeKind::image)[0];
    EXPECT_FALSE(std::get<ImageContent>(image->content).image) << name;
    Json dump = layoutDump(result);
    EXPECT_EQ(dump["root"]["children"][0]["missing"], true) << name;
    // Without a frame around it, an image that could not be loaded takes no room.
    EXPECT_EQ(sizeThatFits(Image(name), ProposedSize::unspecified(), env_), (Size{0, 0})) << name;
    EXPECT_EQ(drawing::renderPixels(result, 1).width, 100);  // draws without the image
  }
}

TEST_F(BundleTest, ImageFromDecodedBytesIsData) {
  auto pixels = std::make_shared<const codecs::DecodedImage>(solid(30, 10, 0xFF00FF00));
  // Decoded pixels carry no scale suffix, so one pixel counts as one point: 30 x 10 in both.
  LayoutResult result = lay(Image(pixels));
  auto image = ui_test::nodesOfKind(result, LayoutNodeKind::image)[0];
  EXPECT_EQ(image->frame.size, (Size{30, 10}));
  EXPECT_EQ(layoutDump(result)["root"]["image"], "data");
}

// The catalogue's text in the localization, its plural variant by the number's CLDR category (a zero variant
// first), the locale's digits in a translation; anything missing shows the key with ASCII digits.
TEST_F(BundleTest, StringsFromTheCatalogueByLocalizationAndPlural) {
  // The localization chooses the text and the locale chooses the digits, so the two vary
  // separately: Arabic 100 reads differently for ar_EG and ar_AE.
  struct Case {
    const char* localization;
    const char* locale;
    View text;
    std::string shown;
  };
  // Arabic covers the six categories: 3 is few, 11 is many, and 100 is other because its last two
  // digits are 00. In Russian 21 is one, as it ends in 1 but not in 11.
  const std::vector<Case> cases = {
      {"de", "de_DE", Text("Your Streak"), "Deine Serie"},
      {"de", "de_DE", Text("%lld Days", 5), "5 Tage"},
      {"de", "de_DE", Text("Unknown key"), "Unknown key"},
      {"fr", "fr_FR", Text("Your Streak"), "Your Streak"},  // no French: the key, no other language
      {"de_DE", "de_DE", Text("Your Streak"),
       "Your Streak"},  // the lookup takes the localization's name only
      {"en", "en_US", Text("%lld", -3), "-3"},
      {"en", "en_US", Text("%lld", 1234), "1234"},
      {"ar", "ar_EG", Text("%lld Days", 0), "لا أيام"},
      {"ar", "ar_EG", Text("%lld Days", 1), "يوم واحد"},
      {"ar", "ar_EG", Text("%lld Days", 2), "يومان"},
      {"ar", "ar_EG", Text("%lld Days", 3), "٣ أيام"},
      {"ar", "ar_EG", Text("%lld Days", 11), "١١ يومًا"},
      {"ar", "ar_EG", Text("%lld Days", 100), "١٠٠ يوم"},
      {"ar", "ar_AE", Text("%lld Days", 100), "100 يوم"},  // the Emirates write Latin digits
      {"ar", "ar_EG", Text("%lld", -12), "-١٢"},
      {"ar", "ar_EG", Text("Your Streak"), "Your Streak"},
      {"ru", "ru_RU", Text("%lld Days", 0), "0 дней"},  // no zero variant: CLDR says many
      {"ru", "ru_RU", Text("%lld Days", 21), "21 день"},
      {"ru", "ru_RU", Text("%lld Days", 3), "3 дня"},
      // A zero variant wins for 0 although CLDR's category for it is `many`; a category without its variant
      // (`many`, `few`) falls back to `other`.
      {"ru", "ru_RU", Text("%lld Lessons", 0), "нет"},
      {"ru", "ru_RU", Text("%lld Lessons", 1), "1 урок"},
      {"ru", "ru_RU", Text("%lld Lessons", 5), "5 уроков"},
      {"ru", "ru_RU", Text("%lld Lessons", 3), "3 уроков"},
      {"de", "de_DE", Text::verbatim("Your Streak"), "Your Streak"},
  };
  for (const auto& c : cases) {
    env_.localization = c.localization;
    env_.locale = c.locale;
    const auto laidOut = lay(c.text);  // the nodes live as long as their layout
    auto text = ui_test::nodesOfKind(laidOut, LayoutNodeKind::text)[0];
    EXPECT_EQ(std::get<TextContent>(text->content).shown, c.shown) << c.localization << " " << c.locale;
  }
}

// Broken catalogues: the bundle names the fault, and every text shows its key.
TEST(StringCatalog, RefusesWhatIsNoCatalogue) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The expected texts are fragments: the last stops before the byte number, and the longer ones
  // include the path to the faulty entry.
  const Case cases[] = {
      {"[]", "not a JSON object"},
      {R"({"strings": {}})", "\"sourceLanguage\" is not a language"},
      {R"({"sourceLanguage": "../en", "strings": {}})", "\"sourceLanguage\" is not a language"},
      {R"({"sourceLanguage": "en"})", "no \"strings\" object"},
      {R"({"sourceLanguage": "en", "version": 1, "strings": {}})", "\"version\" is not a text"},
      {R"({"sourceLanguage": "en", "strings": {"A": {"localizations": {"de": {"stringUnit": {}}}}}})",
       R"(strings."A".localizations.de.stringUnit: no text "value")"},
      {R"({"sourceLanguage": "en", "strings": {"A": {"localizations": {"../x": {}}}}})",
       R"(strings."A".localizations: "../x" is no language)"},
      {R"({"sourceLanguage": "en", "strings": {"A": {"localizations": {"de": {"variations": {"plural": )"
       R"({"several": {"stringUnit": {"value": "x"}}}}}}}}})",
       "variations.plural.several: not a plural category"},
      {R"({"sourceLanguage": "en", "strings": {}} x)", "not JSON (at byte"},
  };
  for (const Case& c : cases) {
    auto catalogue = StringCatalog::parse(c.text);
    // Must be fatal, since the next line reads the error, which exists only when parsing failed.
    ASSERT_FALSE(catalogue) << c.text;
    EXPECT_NE(catalogue.error().find(c.error), std::string::npos) << catalogue.error();
  }
  TempDir dir;
  writeText(dir.path() / "Localizable.xcstrings", "[]");
  const Bundle bundle(dir.path());
  ASSERT_FALSE(bundle.checkCatalogue());
  EXPECT_EQ(bundle.checkCatalogue().error(), "Localizable.xcstrings: not a JSON object");
  // The broken catalogue does not stop the lookup: the key itself serves as the format, and 2 goes
  // in for %lld.
  EXPECT_EQ(bundle.localizedString("%lld Days", "en", 2, "en_US"), "2 Days");
}

// The localizations a bundle declares: every language a key is translated into, and the source language.
TEST_F(BundleTest, DeclaresItsLocalizations) {
  const AppLocalizations declared = env_.bundle->localizations();
  // No key has an "en" entry, so that name comes from sourceLanguage alone. The list is compared
  // in order, so it has to be sorted.
  EXPECT_EQ(declared.available, (std::vector<std::string>{"ar", "de", "en", "ru"}));
  EXPECT_EQ(declared.development, "en");
  // The Assets folder taken as a bundle holds no catalogue, and "en" is then the one localization
  // declared.
  EXPECT_EQ(Bundle(dir_.path() / "Assets").localizations().available, std::vector<std::string>{"en"});
}

}  // namespace
}  // namespace platform::ui
