/*
 * Checks which face a requested name resolves to, that measured widths and heights behave like
 * those of real type, and that line-limited layout agrees with breaking the whole text. The first
 * test queries the shared registry; the other two use the shared Pango measurer and mostly compare
 * one measurement with another, so few absolute sizes are fixed here.
 */
#include <gtest/gtest.h>

#include "platform/drawing/font_registry.h"
#include "platform/drawing/pango_text.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

// The bundle's substitution table against the real application font set.
TEST(FontRegistry, SubstitutesAndFallsBack) {
  drawing::FontRegistry& registry = drawing::FontRegistry::shared();
  // Each pair is the name asked for and the face drawn. A bundle face such as Inter-Bold resolves
  // to itself, two weights may share one face (SentinelSSm-Semibold and SentinelSSm-Bold), and an
  // unknown name ends at Inter-Regular.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"GothamSSm-Light", "Inter-Light"},         {"GothamSSm-Book", "Inter-Regular"},
      {"GothamSSm-Medium", "Inter-Medium"},       {"GothamSSm-MediumItalic", "Inter-MediumItalic"},
      {"GothamSSm-Bold", "Inter-Bold"},           {"GothamSSm-Black", "Inter-Black"},
      {"SentinelSSm-Book", "RobotoSlab-Regular"}, {"SentinelSSm-Semibold", "RobotoSlab-Bold"},
      {"SentinelSSm-Bold", "RobotoSlab-Bold"},    {"Inter-Bold", "Inter-Bold"},
      {"NoSuchFace-Regular", "Inter-Regular"},    {"", "Inter-Regular"},
  };
  for (const auto& [asked, drawn] : cases) EXPECT_EQ(registry.resolve(asked), drawn) << asked;
  // Only the bundle's faces: nothing from the rest of the system.
  EXPECT_EQ(registry.faces().size(), 8u);
  ASSERT_NE(registry.face("Inter-MediumItalic"), nullptr);
  EXPECT_TRUE(registry.face("Inter-MediumItalic")->italic);
  EXPECT_EQ(registry.face("Inter-Black")->weight, 900);
}

TEST(PangoMetrics, HeavierFacesAreWiderAndWrappingIsReal) {
  TextMeasurer& pango = drawing::sharedPangoMeasurer();
  double book = pango.lineWidth("Your Streak", "Inter-Regular", 18);
  double bold = pango.lineWidth("Your Streak", "Inter-Bold", 18);
  EXPECT_GT(bold, book);
  EXPECT_NEAR(pango.lineWidth("Your Streak", "Inter-Regular", 36), 2 * book, 0.05 * book);  // no hinting
  EnvironmentValues env;
  View text =
      Text::verbatim("Finish your lesson and keep the streak").font(Font::custom("GothamSSm-Medium", 24));
  Size narrow = sizeThatFits(text, {150.0, std::nullopt}, env);
  Size wide = sizeThatFits(text, ProposedSize::unspecified(), env);
  EXPECT_LE(narrow.width, 150);
  // Two lines would be about twice as tall as the unwrapped text, so a factor of 2.5 demands at
  // least a third line.
  EXPECT_GT(narrow.height, wide.height * 2.5);
}

// Breaking only the start of a line-limited text keeps exactly the lines Pango gives the whole text, across
// widths and limits, for words, long unbroken runs, punctuation and accented letters.
TEST(PangoMetrics, LineLimitedTextKeepsTheLinesOfTheWholeText) {
  TextMeasurer& pango = drawing::sharedPangoMeasurer();
  std::string text;
  // Each round adds over a hundred characters, so 40 rounds outlast five lines at the widest
  // width, and the line count below can equal the limit exactly.
  for (int i = 0; i < 40; ++i) {
    text += "Die Kunst der kleinen Gewohnheiten — Übungsbuch, Teil " + std::to_string(i) + ": ";
    text += "Donaudampfschifffahrtsgesellschaftskapitän «éèê» (2024-2025) ";
  }
  for (double width : {30.0, 95.0, 240.0}) {
    std::vector<LineRange> whole = pango.breakLines(text, "Inter-Regular", 12, width);
    for (int limit : {1, 2, 5}) {
      TextLayoutResult limited =
          layoutText(pango, {text, "Inter-Regular", 12, limit, 1}, {width, std::nullopt});
      ASSERT_EQ(limited.lines.size(), static_cast<std::size_t>(limit)) << width;
      for (int i = 0; i + 1 < limit; ++i) {
        // Ranges are byte offsets with an exclusive end. The spaces at a break are stripped before
        // comparing, since the limited lines come without them.
        std::string full = text.substr(whole[i].start, whole[i].end - whole[i].start);
        while (!full.empty() && full.back() == ' ') full.pop_back();
        EXPECT_EQ(limited.lines[i].text, full) << "width " << width << " limit " << limit << " line " << i;
      }
    }
  }
}

}  // namespace
}  // namespace platform::ui
