/*
 * Checks the default font theme and the process-wide shared one. The first test walks the theme's
 * member table beside an expected table, so order, names, faces and sizes are all pinned. The
 * second covers identity and equality, and the third races several threads to the shared theme and
 * counts how often it was built. That count belongs to the process, so the third test depends on
 * no earlier code having asked for the shared theme.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "theme/default_font_theme.h"
#include "theme/shared_font_theme.h"

namespace theme {
namespace {

// The expected rows are written out by hand and compared by index with `fontThemeMembers()`, so a
// member that is added, dropped, renamed or moved fails here.
TEST(DefaultFontTheme, MembersRunInSlotOrderWithTheirFacesAndSizes) {
  struct Row {
    const char* member;
    const char* face;
    double points;
  };
  const Row rows[] = {
      {"gothamSsmLight14", "GothamSSm-Light", 14},
      {"gothamSsmMedium9", "GothamSSm-Medium", 9},
      {"gothamSsmMedium10", "GothamSSm-Medium", 10},
      {"gothamSsmMedium11", "GothamSSm-Medium", 11},
      {"gothamSsmMedium12", "GothamSSm-Medium", 12},
      {"gothamSsmMedium13", "GothamSSm-Medium", 13},
      {"gothamSsmMedium14", "GothamSSm-Medium", 14},
      {"gothamSsmMedium15", "GothamSSm-Medium", 15},
      {"gothamSsmMedium16", "GothamSSm-Medium", 16},
      {"gothamSsmMedium17", "GothamSSm-Medium", 17},
      {"gothamSsmMedium19", "GothamSSm-Medium", 19},
      {"gothamSsmMedium18", "GothamSSm-Medium", 18},
      {"gothamSsmMedium20", "GothamSSm-Medium", 20},
      {"gothamSsmMedium24", "GothamSSm-Medium", 24},
      {"gothamSsmMedium28", "GothamSSm-Medium", 28},
      {"gothamSsmMedium32", "GothamSSm-Medium", 32},
      {"gothamSsmMediumItalic14", "GothamSSm-MediumItalic", 14},
      {"gothamSsmMediumItalic15", "GothamSSm-MediumItalic", 15},
      {"gothamSsmBook9", "GothamSSm-Book", 9},
      {"gothamSsmBook10", "GothamSSm-Book", 10},
      {"gothamSsmBook11", "GothamSSm-Book", 11},
      {"gothamSsmBook12", "GothamSSm-Book", 12},
      {"gothamSsmBook13", "GothamSSm-Book", 13},
      {"gothamSsmBook14", "GothamSSm-Book", 14},
      {"gothamSsmBook15", "GothamSSm-Book", 15},
      {"gothamSsmBook16", "GothamSSm-Book", 16},
      {"gothamSsmBook17", "GothamSSm-Book", 17},
      {"gothamSsmBook18", "GothamSSm-Book", 18},
      {"gothamSsmBook19", "GothamSSm-Book", 19},
      {"gothamSsmBook20", "GothamSSm-Book", 20},
      {"gothamSsmBook22", "GothamSSm-Book", 22},
      {"gothamSsmBook24", "GothamSSm-Book", 24},
      {"gothamSsmBook28", "GothamSSm-Book", 28},
      {"gothamSsmBook30", "GothamSSm-Book", 30},
      {"gothamSsmBook32", "GothamSSm-Book", 32},
      {"gothamSsmBook40", "GothamSSm-Book", 40},
      {"gothamSsmBold9", "GothamSSm-Bold", 9},
      {"gothamSsmBold10", "GothamSSm-Bold", 10},
      {"gothamSsmBold11", "GothamSSm-Bold", 11},
      {"gothamSsmBold12", "GothamSSm-Bold", 12},
      {"gothamSsmBold13", "GothamSSm-Bold", 13},
      {"gothamSsmBold14", "GothamSSm-Bold", 14},
      {"gothamSsmBold15", "GothamSSm-Bold", 15},
      {"gothamSsmBold16", "GothamSSm-Bold", 16},
      {"gothamSsmBold17", "GothamSSm-Bold", 17},
      {"gothamSsmBold18", "GothamSSm-Bold", 18},
      {"gothamSsmBold19", "GothamSSm-Bold", 19},
      {"gothamSsmBold20", "GothamSSm-Bold", 20},
      {"gothamSsmBold22", "GothamSSm-Bold", 22},
      {"gothamSsmBold24", "GothamSSm-Bold", 24},
      {"gothamSsmBold27", "GothamSSm-Bold", 27},
      {"gothamSsmBold28", "GothamSSm-Bold", 28},
      {"gothamSsmBold30", "GothamSSm-Bold", 30},
      {"gothamSsmBold32", "GothamSSm-Bold", 32},
      {"gothamSsmBold36", "GothamSSm-Bold", 36},
      {"gothamSsmBold40", "GothamSSm-Bold", 40},
      {"gothamSsmBold47", "GothamSSm-Bold", 47},
      {"gothamSsmBold48", "GothamSSm-Bold", 48},
      {"gothamSsmBold56", "GothamSSm-Bold", 56},
      {"gothamSsmBold64", "GothamSSm-Bold", 64},
      {"gothamSsmBlack12", "GothamSSm-Black", 12},
      {"gothamSsmBlack80", "GothamSSm-Black", 80},
      {"gothamSsmBlack100", "GothamSSm-Black", 100},
      {"sentinelSsmBook19", "SentinelSSm-Book", 19},
      {"sentinelSsmSemibold19", "SentinelSSm-Semibold", 19},
      {"sentinelSsmBold19", "SentinelSSm-Bold", 19},
  };
  // Guards the expected table itself: a row lost or doubled in an edit stops the build instead of
  // shifting the comparison.
  static_assert(std::size(rows) == 66);
  const DefaultFontTheme theme;
  const auto members = fontThemeMembers();
  // Must be an ASSERT, because the loop below indexes `rows` by positions taken from `members`.
  ASSERT_EQ(members.size(), std::size(rows));
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Each table entry holds a pointer to a member function, called here on `theme`; binding a
    // reference avoids copying the font.
    const platform::ui::Font& font = (theme.*members[i].font)();
    // Slots are counted from 1 in the message, so index 0 is reported as slot 1.
    EXPECT_EQ(members[i].name, rows[i].member) << "slot " << i + 1;
    EXPECT_EQ(font, platform::ui::Font::custom(rows[i].face, rows[i].points)) << rows[i].member;
  }
  // The one place where declaration order and size order part.
  EXPECT_EQ(theme.gothamSsmMedium19().size, 19);
  // In the table above, 19 points sits in slot 11 and 18 points in slot 12. Calling both by name
  // shows that the sizes were not swapped along with the order.
  EXPECT_EQ(theme.gothamSsmMedium18().size, 18);
}

TEST(DefaultFontTheme, IsDefaultAndEqualByItsId) {
  const DefaultFontTheme a;
  const DefaultFontTheme b;
  EXPECT_EQ(a.themeId(), "default");
  // Two separate objects, so equality cannot come from comparing addresses.
  EXPECT_TRUE(a == b);
  // Reading through the interface gives the stored font, not a copy made on each call.
  const FontTheme& asInterface = a;
  // Compares addresses, not values: a getter that built a fresh font would still give an equal
  // one, but not the same object.
  EXPECT_EQ(&asInterface.gothamSsmBold24(), &a.gothamSsmBold24());
}

// The only test that touches the shared theme, so that its first access here is the process's first.
TEST(SharedFontTheme, IsBuiltOnceWhenManyThreadsAskFirstTogether) {
  // A precondition of the race: if the theme were already built, the threads would only read it
  // and the test would prove nothing.
  ASSERT_EQ(sharedFontThemeBuildCount(), 0u);
  constexpr int kThreads = 8;
  // Holds every thread until all eight have arrived, so that their first calls fall as close
  // together as possible.
  std::latch start(kThreads);
  // Sized in advance so that each thread writes an element of its own and the vector never
  // reallocates; no lock is needed.
  std::vector<const FontTheme*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // `i` is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[static_cast<std::size_t>(i)] = &sharedFontTheme();
    });
  }
  // The joins order the threads' writes before the reads below.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(sharedFontThemeBuildCount(), 1u);
  for (const FontTheme* theme : seen) EXPECT_EQ(theme, seen.front());
  // A later call from the main thread must find the same object, and the count must stay at one.
  EXPECT_EQ(&sharedFontTheme(), seen.front());
  EXPECT_EQ(sharedFontThemeBuildCount(), 1u);
  const auto* concrete = dynamic_cast<const DefaultFontTheme*>(seen.front());
  // Stops the test before the null pointer would be used on the next line.
  ASSERT_NE(concrete, nullptr);
  EXPECT_EQ(concrete->themeId(), "default");
}

}  // namespace
}  // namespace theme
