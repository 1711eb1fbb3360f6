#include "streak_widget/day_cell.h"

#include "platform/foundation/calendar.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "streak/streak_calendar.h"
#include "streak_widget/icon_image.h"
#include "theme/color_from_hex.h"
#include "theme/shared_font_theme.h"

namespace streak_widget {
namespace {

using namespace platform::ui;

// Completed and frozen days show their icon on any day; an open day shows the grey icon only when it is
// today, every other open day a short white bar.
View mark(const streak::StreakStatus& status, bool isToday) {
  if (status.completed || isToday) return streakMark(status, 26);
  return Rectangle().fill(Color::white()).frame(8, 1, Alignment::center).opacity(1);
}

}  // namespace

View dayCell(platform::Date date, const std::vector<streak::StreakDateModel>& completedStreaks) {
  const streak::StreakStatus status = streak::streakStatus(date, completedStreaks);
  const bool isToday = platform::Calendar::current().isDateInToday(date);
  // Strip dates are local midnights, so today's own date is not later than now and stays filled.
  const bool isFuture = date > platform::Date::now();

  const StrokeStyle outline{.lineWidth = 2,
                            .lineCap = LineCap::butt,
                            .lineJoin = LineJoin::miter,
                            .miterLimit = 10,
                            .dash = {},
                            .dashPhase = 0};
  View capsule = ZStack(
      Alignment::center,
      {
          Capsule(RoundedCornerStyle::continuous)
              .fill(isFuture ? Color::clear() : theme::colorFromHex("#FFFFFF").withOpacity(0.15)),
          Capsule(RoundedCornerStyle::continuous).stroke(isToday ? Color::white() : Color::clear(), outline),
      });
  View content =
      VStack(HorizontalAlignment::center, 0,
             {
                 Text::verbatim(streak::weekdayInitial(date))
                     .font(theme::sharedFontTheme().gothamSsmMedium11())
                     .foregroundColor(Color::white())
                     .frame({.maxHeight = infinity, .alignment = Alignment::top}),
                 Rectangle()
                     .opacity(0)
                     .overlay(ZStack(Alignment::center, {mark(status, isToday)}), Alignment::center)
                     .frame({.maxHeight = infinity, .alignment = Alignment::bottom}),
             });
  return capsule.overlay(content.padding(Edge::top, 6).padding(Edge::bottom, 6), Alignment::center)
      .frame(28, 53, Alignment::center)
      .frame({.maxWidth = infinity, .alignment = Alignment::center});
}

}  // namespace streak_widget
