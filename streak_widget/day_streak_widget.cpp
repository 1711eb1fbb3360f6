/*
 * Joins the provider to the content routine in one static configuration, so that each entry
 * DayStreakProvider completes with is turned into a view by dayStreakWidgetContent, and offers the
 * result in two families.
 */
#include "streak_widget/day_streak_widget.h"

#include "platform/foundation/json.h"
#include "streak_widget/day_streak_provider.h"
#include "streak_widget/day_streak_widget_entry_view.h"

namespace streak_widget {

using platform::widgets::WidgetFamily;

platform::widgets::WidgetConfiguration DayStreakWidget::body() const {
  return platform::widgets::StaticConfiguration(kind, DayStreakProvider{}, dayStreakWidgetContent)
      .configurationDisplayName("Streak Widget")
      .description("Shows your current streak and recent days.")
      .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::systemMedium});
}

}  // namespace streak_widget
