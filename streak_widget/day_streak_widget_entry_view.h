#pragma once

#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/view.h"
#include "platform/widgets/widget_family.h"
#include "streak_widget/streak_entry.h"

namespace streak_widget {

// The streak widget's content for one entry: the small layout (title, today's badge, count) or, for any other
// family, the medium one (title and count beside the logo, above the week's day strip), with the deep link
// and the green background. A value; every time-dependent choice is made when the body is built.
struct DayStreakWidgetEntryView {
  StreakEntry entry;                             // its streak and days are drawn; its date is not
  std::vector<platform::Date> allDatesThisWeek;  // one strip cell per date, in order
  // The family the widget is shown in, as the environment tells the content routine.
  platform::widgets::WidgetFamily widgetFamily = platform::widgets::WidgetFamily::systemSmall;

  // The small layout for the small family, the medium one for any other, in the common wrapper.
  platform::ui::View body() const;
  // Title row with the logo, then today's badge at the left and the count at the right of the bottom row.
  platform::ui::View smallLayout() const;
  // Title and "%lld Days" beside the logo, above the day strip.
  platform::ui::View mediumLayout() const;
  // Today's status icon on a half-white disc (framed 48 × 48 by the caller).
  platform::ui::View todayBadge() const;
  // One day cell per date of `allDatesThisWeek`, sharing the width evenly.
  platform::ui::View dayStrip() const;
};

// The link a tap on the widget opens: the containing app's scheme (a build setting) and "widgetTapped".
const std::string& widgetDeepLink();

// Deep link and background, applied to either layout: "#6EB773" as the container background from system 17
// on (drawn across the whole widget, beneath the content margins), an ordinary background before.
platform::ui::View streakWidgetChrome(platform::ui::View layout);

// The widget configuration's content routine: the entry view for `entry`, with the current week's dates taken
// now and the family read from the environment each time the view's body is built.
platform::ui::View dayStreakWidgetContent(const StreakEntry& entry);

}  // namespace streak_widget
