#include <gtest/gtest.h>

#include "platform/ui/font_registry.h"
#include "platform/ui/layout.h"
#include "platform/ui/pango_text.h"
#include "platform/ui/text.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

// The bundle's substitution table against the real application font set.
TEST(FontRegistry, SubstitutesAndFallsBack) {
  FontRegistry& registry = FontRegistry::shared();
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
  TextMeasurer& pango = sharedPangoMeasurer();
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
  EXPECT_GT(narrow.height, wide.height * 2.5);
}

}  // namespace
}  // namespace platform::ui
