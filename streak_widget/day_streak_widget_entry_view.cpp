/*
 * Builds the widget's view tree from one entry. dayStreakWidgetContent takes the week's dates,
 * then makes the entry view inside an environment reader; its body picks a layout by family and
 * hands it to streakWidgetChrome, which adds the link and, in a reader of its own, the background.
 * Both layouts draw the count from the entry; the small one adds a badge for the current day, the
 * medium one a strip with a cell for each of the week's dates.
 */
#include "streak_widget/day_streak_widget_entry_view.h"

#include "platform/foundation/calendar.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "platform/widgets/widget_family_key.h"
#include "streak/streak_calendar.h"
#include "streak_widget/day_cell.h"
#include "streak_widget/icon_image.h"
#include "theme/color_from_hex.h"
#include "theme/shared_font_theme.h"
#include "theme/widget_colors.h"

namespace streak_widget {

using namespace platform::ui;
using platform::widgets::WidgetFamily;

View DayStreakWidgetEntryView::body() const {
  return streakWidgetChrome(widgetFamily == WidgetFamily::systemSmall ? smallLayout() : mediumLayout());
}

View DayStreakWidgetEntryView::smallLayout() const {
  const theme::FontTheme& fonts = theme::sharedFontTheme();
  // The first row takes its natural height and the second stretches over what is left, holding its
  // content at the bottom. In each row the leading item has an unbounded width, which pushes the
  // logo or the count to the right edge without a spacer.
  return VStack(
      HorizontalAlignment::center, 0,
      {
          HStack(VerticalAlignment::center, 0,
                 {
                     Text("Your Streak")
                         .font(fonts.gothamSsmMedium18())
                         .foregroundColor(theme::colorFromHex("#FEFEFE"))
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                         .padding(Edge::leading, 6),
                     iconImage("NovaluLogoSmall", 32, 4),
                 }),
          HStack(VerticalAlignment::center, 0,
                 {
                     todayBadge()
                         .frame(48, 48, Alignment::center)
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                     VStack(HorizontalAlignment::trailing, 0,
                            {
                                Text("%lld", entry.currentStreak).font(fonts.gothamSsmBold24()),
                                Text(entry.currentStreak == 1 ? "Day" : "Days").font(fonts.gothamSsmBold14()),
                            })
                         .foregroundColor(theme::colorFromHex("#FEFEFE"))
                         .widgetAccentable(),
                 })
              .frame({.maxHeight = infinity, .alignment = Alignment::bottom}),
      });
}

View DayStreakWidgetEntryView::todayBadge() const {
  // The status is looked up for the clock's time when the body is built, not for the entry's date,
  // so an entry dated midnight but drawn earlier still shows the earlier day.
  const streak::StreakStatus status = streak::streakStatus(platform::Date::now(), entry.completedStreaks);
  // The disc fills whatever frame the caller gives, while the mark keeps its 36 points: in the
  // 48-point frame of the small layout that leaves a rim of (48 - 36) / 2 = 6 points.
  return ZStack(Alignment::center, {
                                       Circle().fill(theme::colorFromHex("#FEFEFE").withOpacity(0.5)),
                                       ZStack(Alignment::center, {streakMark(status, 36)}),
                                   });
}

View DayStreakWidgetEntryView::mediumLayout() const {
  const theme::FontTheme& fonts = theme::sharedFontTheme();
  // The singular exactly at 1; zero and negative counts read as plural.
  const char* countKey = entry.currentStreak == 1 ? "%lld Day" : "%lld Days";
  // The font set on the inner stack reaches the title alone, because the count sets its own closer
  // to the text and the inner one wins. The strip below takes the height the header leaves.
  return VStack(
      HorizontalAlignment::center, 0,
      {
          HStack(VerticalAlignment::top, 0,
                 {
                     VStack(HorizontalAlignment::leading, std::nullopt,
                            {
                                Text("Your Streak"),
                                Text(countKey, entry.currentStreak)
                                    .font(fonts.gothamSsmBold24())
                                    .widgetAccentable(),
                            })
                         .font(fonts.gothamSsmMedium18())
                         .foregroundColor(theme::colorFromHex("#FEFEFE"))
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                         .padding(Edge::leading, 6),
                     iconImage("NovaluLogoSmall", 32, 4),
                 }),
          dayStrip().frame({.maxHeight = infinity, .alignment = Alignment::center}).padding(Edge::top, 12),
      });
}

View DayStreakWidgetEntryView::dayStrip() const {
  const auto& completed = entry.completedStreaks;
  // Cells are identified by their date's seconds, so the dates must differ from one another for
  // each cell to keep an identity of its own.
  return HStack(
      VerticalAlignment::center, 0,
      {
          ForEach(
              allDatesThisWeek, [](platform::Date date) { return date.timeIntervalSinceReferenceDate(); },
              [&completed](platform::Date date) { return dayCell(date, completed); }),
      });
}

const std::string& widgetDeepLink() {
  static const std::string link = std::string(COMPANION_DEEP_LINK_SCHEME) + "://widgetTapped";
  return link;
}

View streakWidgetChrome(View layout) {
  // The build refuses a scheme that cannot start a URL (streak_widget/CMakeLists.txt), so the link is always
  // well formed and the widget needs no URL parser (and none of the network libraries behind ours).
  View linked = layout.widgetURL(widgetDeepLink());
  // The system version is the running system's (`#available`), which the host puts into the environment.
  return EnvironmentReader([linked](const EnvironmentValues& environment) {
    const Color green = theme::widgetBackgroundColor(environment.colorScheme);
    // The bound is inclusive: 17.0.0 itself takes the container background, and 16.x falls through
    // to the ordinary one.
    if (environment.systemVersion >= OperatingSystemVersion{17, 0, 0}) {
      return linked.containerBackground(green, Alignment::center);
    }
    return linked.background(green, Alignment::center);
  });
}

View dayStreakWidgetContent(const StreakEntry& entry) {
  std::vector<platform::Date> week = streak::currentWeekDates(platform::Calendar::current());
  // The reader runs after this function has returned, so it owns copies of the entry and the week.
  // The week stays as taken above however often the reader runs.
  return EnvironmentReader([entry, week = std::move(week)](const EnvironmentValues& environment) {
    // Filled by position, so the order must follow the field order of DayStreakWidgetEntryView.
    return View(DayStreakWidgetEntryView{entry, week, environment.get<platform::widgets::WidgetFamilyKey>()});
  });
}

}  // namespace streak_widget
