/*
 * Builds the lock-screen card and the block of heading, bar and streak that the island's expanded
 * form shows too. `body` lays a gradient behind a column made of the cover and title row and then
 * `lessonProgressView`. What varies comes from the context and the fonts from one shared theme; no
 * state is kept here, so new progress needs a new context.
 */
#include "lesson_activity/lock_screen_view.h"

#include "lesson_activity/custom_progress_bar.h"
#include "platform/ui/image.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "theme/color_from_hex.h"
#include "theme/shared_font_theme.h"

namespace lesson_activity {

using namespace platform::ui;
using theme::colorFromHex;

View lessonProgressView(const FinishLessonActivityContext& context) {
  const theme::FontTheme& fonts = theme::sharedFontTheme();
  const auto& attributes = context.attributes;
  // The bar is filled in field order, so the track colour comes before the fill colour; swapping
  // them would compile. Over the range 0 to 1, a progress of 0.25 fills 50 points of a bar 200
  // wide, and 1.2 is clamped to the full 200. The streak flag picks the icon alone; the count is
  // shown either way.
  return VStack(
      HorizontalAlignment::center, 12,
      {
          Text("Finish your lesson")
              .foregroundColor(Color::white())
              .font(fonts.gothamSsmMedium24())
              .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
          HStack(VerticalAlignment::center, 18,
                 {
                     CustomProgressBar<double>{context.state.progress,
                                               {0, 1},
                                               colorFromHex("#EDEEEF"),
                                               colorFromHex("#39D1BA"),
                                               100,
                                               10},
                     HStack(VerticalAlignment::center, 4,
                            {
                                Image(attributes.didHitStreakToday ? "streak_icon" : "streak_icon_gray")
                                    .resizable()
                                    .aspectRatio(std::nullopt, ContentMode::fit)
                                    .frame(16, 22)
                                    .offset(0, -2),
                                Text("%lld", attributes.currentStreak)
                                    .foregroundColor(Color::white())
                                    .font(fonts.gothamSsmBold18()),
                            }),
                 }),
      });
}

View FinishLessonActivityLockScreenView::body() const {
  const theme::FontTheme& fonts = theme::sharedFontTheme();
  // Later children are drawn over earlier ones, so the gradient must come first. The paddings add
  // up: 16 all round plus 8 below gives 24 at the bottom, and the title row's own 24 puts its
  // trailing edge 40 from the card's. The title is verbatim because it is data, not a format like
  // the streak's text; with one line and a scale factor of 1, a long one is cut short instead of
  // shrunk.
  return ZStack(Alignment::center,
                {
                    LinearGradient(Gradient{colorFromHex("#716B78"), colorFromHex("#10130C")}, UnitPoint::top,
                                   UnitPoint::bottom)
                        .ignoresSafeArea(),
                    VStack(HorizontalAlignment::center, 36,
                           {
                               HStack(VerticalAlignment::center, 8,
                                      {
                                          bookCoverView(context, 26, 3, coverLimits),
                                          Text::verbatim(context.attributes.bookTitle)
                                              .lineLimit(1)
                                              .minimumScaleFactor(1)
                                              .foregroundColor(Color::white())
                                              .font(fonts.gothamSsmBook12())
                                              .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                                      })
                                   .padding(Edge::trailing, 24),
                               lessonProgressView(context).padding(Edge::trailing, 8),
                           })
                        .padding(16)
                        .padding(Edge::bottom, 8),
                });
}

}  // namespace lesson_activity
