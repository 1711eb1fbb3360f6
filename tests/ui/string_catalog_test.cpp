#include "platform/ui/string_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/ui/bundle.h"
#include "platform/ui/string_format.h"
#include "tests/support/temp_dir.h"

namespace platform::ui {
namespace {

using testing_support::TempDir;

const std::filesystem::path kCatalogues = std::filesystem::path(COMPANION_SOURCE_DIR) / "tests/ui/catalogues";

// A bundle holding one of the fixture catalogues as its string table.
class CatalogueBundle {
 public:
  explicit CatalogueBundle(const std::string& fixture) {
    std::filesystem::copy_file(kCatalogues / fixture, dir_.path() / "Localizable.xcstrings");
    bundle_.emplace(dir_.path());
  }
  const Bundle& operator*() const { return *bundle_; }

 private:
  TempDir dir_;
  std::optional<Bundle> bundle_;
};

// Each row: what the phone shows for a key with its arguments, in a localization and locale. Plural
// categories are CLDR's (Arabic 0 zero-or-other, 3 few, 11 many, 100 other; Russian 21 one, 3 few, 5 many;
// French 0 and 1 one), `%d` reads the low 32 bits (5000000000 − 2^32 = 705032704), `%u` of −1 is 2^32 − 1.
TEST(StringCatalogShapes, EachShapeShowsWhatThePhoneShows) {
  struct Case {
    const char* fixture;
    const char* key;
    const char* localization;
    const char* locale;
    std::vector<std::int64_t> arguments;
    std::string shown;
  };
  const std::vector<Case> cases = {
      // Substitutions, one and several, plain and positional, "%arg" and the older specifier.
      {"substitutions.xcstrings", "%lld Days", "de", "de_DE", {1}, "1 Tag"},
      {"substitutions.xcstrings", "%lld Days", "de", "de_DE", {5}, "5 Tage"},
      {"substitutions.xcstrings", "%lld Days", "ar", "ar_EG", {0}, "لا أيام"},
      {"substitutions.xcstrings", "%lld Days", "ar", "ar_EG", {3}, "٣ أيام"},
      {"substitutions.xcstrings", "%lld Days", "ar", "ar_EG", {11}, "١١ يومًا"},
      {"substitutions.xcstrings", "%lld Days", "ar", "ar_EG", {100}, "١٠٠ يوم"},
      {"substitutions.xcstrings", "%lld Days", "ru", "ru_RU", {21}, "Серия: 21 день"},
      {"substitutions.xcstrings", "%lld Days", "ru", "ru_RU", {3}, "Серия: 3 дня"},
      {"substitutions.xcstrings", "%lld Days", "ru", "ru_RU", {5}, "Серия: 5 дней"},
      {"substitutions.xcstrings", "%lld Days", "en", "en_US", {2}, "2 Days"},  // untranslated: the key
      {"substitutions.xcstrings",
       "%lld lessons in %lld days",
       "de",
       "de_DE",
       {1, 3},
       "eine Lektion in 3 Tagen"},
      {"substitutions.xcstrings", "%lld lessons in %lld days", "de", "de_DE", {4, 1}, "4 Lektionen in 1 Tag"},
      {"substitutions.xcstrings", "%lld lessons in %lld days", "fr", "fr_FR", {0, 1}, "1 jour : 0 leçon"},
      {"substitutions.xcstrings", "%lld lessons in %lld days", "fr", "fr_FR", {2, 3}, "3 jours : 2 leçons"},
      // Device variations: a phone takes "iphone", else "other"; neither is no translation.
      {"devices.xcstrings", "Your Streak", "de", "de_DE", {}, "Deine Serie"},
      {"devices.xcstrings", "Your Streak", "fr", "fr_FR", {}, "Ta série"},
      {"devices.xcstrings", "Your Streak", "es", "es_ES", {}, "Your Streak"},
      {"devices.xcstrings", "%lld Days", "de", "de_DE", {1}, "1 Tag"},
      {"devices.xcstrings", "%lld Days", "de", "de_DE", {2}, "2 Tage"},
      {"devices.xcstrings", "%lld Days", "ja", "ja_JP", {3}, "3日"},
      // Format specifiers as Foundation writes them.
      {"formats.xcstrings", "%lld Days", "de", "de_DE", {7}, "7 Tage"},
      {"formats.xcstrings", "%lld Days", "fr", "fr_FR", {5000000000}, "705032704 jours"},
      {"formats.xcstrings", "%lld Days", "es", "es_ES", {5000000000}, "5000000000 días"},
      {"formats.xcstrings", "%lld Days", "ru", "ru_RU", {3}, "3 дней"},
      {"formats.xcstrings", "%lld Days", "tr", "tr_TR", {5}, "%5 gün"},
      {"formats.xcstrings", "%lld Days", "ar", "ar_EG", {12}, "١٢ يوم"},
      {"formats.xcstrings", "%lld Days", "hi", "hi_IN", {-1}, "4294967295 दिन"},
      {"formats.xcstrings", "Done: %lld%%", "de", "de_DE", {50}, "Fertig: 50 %"},
      {"formats.xcstrings", "Done: %lld%%", "en", "en_US", {50}, "Done: 50%"},
      // A unit in state "new" with an empty value is not compiled; any other unit is, as it stands.
      {"states.xcstrings", "Your Streak", "de", "de_DE", {}, "Your Streak"},
      {"states.xcstrings", "Your Streak", "fr", "fr_FR", {}, "Ta série"},
      {"states.xcstrings", "Your Streak", "es", "es_ES", {}, "Tu racha"},
      {"states.xcstrings", "Your Streak", "it", "it_IT", {}, ""},
      {"states.xcstrings", "%lld Days", "de", "de_DE", {1}, "1 Tage"},  // no "one": the "other" variant
      {"states.xcstrings", "%lld Days", "de", "de_DE", {3}, "3 Tage"},
  };
  for (const Case& c : cases) {
    CatalogueBundle bundle(c.fixture);
    EXPECT_TRUE((*bundle).checkCatalogue()) << c.fixture;
    EXPECT_EQ((*bundle).localizedString(c.key, c.localization, c.arguments, c.locale), c.shown)
        << c.fixture << " " << c.key << " " << c.localization;
  }
}

// Foundation's reading of a format: the conversion decides how many bits of the argument it reads.
TEST(StringFormat, WritesArgumentsAsFoundationDoes) {
  struct Case {
    const char* format;
    std::vector<std::int64_t> arguments;
    const char* locale;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"%lld", {-5}, "", "-5"},
      {"%d|%i", {5000000000, -7}, "", "705032704|-7"},
      {"%u", {-1}, "", "4294967295"},
      {"%lu %llu", {-1, -2}, "", "18446744073709551615 18446744073709551614"},
      {"%ld %li %lli", {5000000000, 1, 2}, "", "5000000000 1 2"},
      {"%2$lld/%1$lld", {3, 4}, "", "4/3"},
      {"%%%lld%%", {5}, "", "%5%"},
      {"%@", {12}, "", "12"},
      {"%lld %lld", {5}, "", "5 %lld"},  // an argument the code did not pass: as typed
      {"%s %x 100%", {5}, "", "%s %x 100%"},
      {"%lld", {12}, "ar_EG", "١٢"},
      {"%llu", {-1}, "ar_EG", "١٨٤٤٦٧٤٤٠٧٣٧٠٩٥٥١٦١٥"},
      {"%lld", {12}, "de_DE", "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatString(c.format, c.arguments, c.locale), c.written) << c.format;
}

// What the platform's tools would not compile is refused, with the place; never drawn as typed.
TEST(StringCatalogShapes, RefusesWhatTheToolsWouldNotCompile) {
  const auto catalogue = [](const std::string& german) {
    return R"({"sourceLanguage": "en", "strings": {"A": {"localizations": {"de": )" + german + "}}}}";
  };
  const std::string unit = R"({"stringUnit": {"state": "translated", "value": "x"}})";
  const std::string plural = R"({"variations": {"plural": {"other": )" + unit + "}}}";
  const auto substitution = [&](const std::string& body) {
    return R"({"stringUnit": {"value": "%#@n@"}, "substitutions": {"n": )" + body + "}}";
  };
  struct Case {
    std::string german;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"variations": {"width": {"other": )" + unit + "}}}",
       R"(strings."A".localizations.de.variations: "width" is not a variation kind (plural, device))"},
      {R"({"variations": {"device": {"watch": )" + unit + "}}}",
       "strings.\"A\".localizations.de.variations.device.watch: not a device (iphone, ipad, ipod, mac, "
       "applewatch, appletv, vision, other)"},
      {R"({"variations": {"plural": {"one": )" + plural + "}}}",
       R"(strings."A".localizations.de.variations.plural.one.variations.plural: inside a variation of the same kind)"},
      {R"({"variations": {"plural": {"other": )" + unit + R"(}, "device": {"other": )" + unit + "}}}",
       R"(strings."A".localizations.de.variations: one kind at each level, plural or device)"},
      {substitution(R"({"formatSpecifier": "lld", "variations": {"plural": {"other": )" + unit + "}}}"),
       R"(strings."A".localizations.de.substitutions.n: no "argNum" naming the argument it counts (1, 2, ...))"},
      {substitution(R"({"argNum": 0, "formatSpecifier": "lld", "variations": {"plural": {"other": )" + unit +
                    "}}}"),
       R"(strings."A".localizations.de.substitutions.n: no "argNum")"},
      {substitution(R"({"argNum": 1, "variations": {"plural": {"other": )" + unit + "}}}"),
       R"(strings."A".localizations.de.substitutions.n: no "formatSpecifier" (lld, d, @, ...))"},
      {substitution(R"({"argNum": 1, "formatSpecifier": "lld", "variations": {"device": {"other": )" + unit +
                    "}}}"),
       R"(strings."A".localizations.de.substitutions.n: no "variations" with "plural" only)"},
      {R"({"stringUnit": {"value": "%lld %#@n@"}})",
       R"(strings."A".localizations.de: "%#@n@" names no substitution)"},
      {R"({"variations": {"device": {"iphone": {"stringUnit": {"value": "%1$#@x@"}}}}})",
       R"(strings."A".localizations.de.variations.device.iphone: "%1$#@x@" names no substitution)"},
      {R"({"stringUnit": {"state": 3, "value": "x"}})",
       R"(strings."A".localizations.de.stringUnit: "state" is not a text)"},
  };
  for (const Case& c : cases) {
    auto parsed = StringCatalog::parse(catalogue(c.german));
    ASSERT_FALSE(parsed) << c.german;
    EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
  }
}

// A catalogue is read a language at a time: another language's entries are never looked into (a fault in
// them is found when that language runs), the source language's no more than another's.
TEST(StringCatalogShapes, ReadsOnlyTheLanguagesAskedFor) {
  const std::string text = R"({"strings": {
      "A": {"localizations": {"en": {"stringUnit": {"value": "Streak"}},
                              "de": {"stringUnit": {"value": "Serie"}},
                              "fr": {"variations": {"width": {}}}}}},
      "sourceLanguage": "en"})";
  auto catalogue = StringCatalog::parse(text, [](const std::string& language) { return language == "de"; });
  ASSERT_TRUE(catalogue) << catalogue.error();
  EXPECT_EQ(catalogue->localizations(), (std::vector<std::string>{"de", "en", "fr"}));
  EXPECT_FALSE(catalogue->hasLoaded("en"));
  EXPECT_FALSE(catalogue->hasLoaded("fr"));
  EXPECT_EQ(catalogue->lookup("A", "de", {}, "iphone"), "Serie");
  EXPECT_EQ(catalogue->lookup("A", "en", {}, "iphone"), std::nullopt);
  ASSERT_TRUE(catalogue->load(text, "en"));
  EXPECT_EQ(catalogue->lookup("A", "en", {}, "iphone"), "Streak");
  auto french = catalogue->load(text, "fr");
  ASSERT_FALSE(french);
  EXPECT_EQ(french.error(),
            R"(strings."A".localizations.fr.variations: "width" is not a variation kind (plural, device))");
}

}  // namespace
}  // namespace platform::ui
