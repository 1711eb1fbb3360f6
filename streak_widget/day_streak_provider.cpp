#include "streak_widget/day_streak_provider.h"

#include "platform/foundation/calendar.h"
#include "streak/streak_store.h"

namespace streak_widget {

using platform::widgets::Completion;
using platform::widgets::Timeline;
using platform::widgets::TimelineReloadPolicy;

StreakEntry DayStreakProvider::placeholder(const Context&) const {
  return StreakEntry{platform::Date::now(), 0, {}};
}

void DayStreakProvider::getSnapshot(const Context&, Completion<StreakEntry> completion) const {
  auto [currentStreak, completedStreaks] = streak::StreakStore::shared().fetchStreak();
  completion(StreakEntry{platform::Date::now(), currentStreak, std::move(completedStreaks)});
}

void DayStreakProvider::getTimeline(const Context&, Completion<Timeline<StreakEntry>> completion) const {
  auto [currentStreak, completedStreaks] = streak::StreakStore::shared().fetchStreak();
  const platform::Date now = platform::Date::now();
  const platform::Calendar calendar = platform::Calendar::current();

  StreakEntry first{now, currentStreak, completedStreaks};
  // One calendar day on keeps the time of day, so the step is 23, 24 or 25 hours across a DST change. ICU
  // always yields it; should it ever fail, a day of seconds lands in the same next day.
  const platform::Date tomorrow = calendar.dateByAddingDays(1, now).value_or(now.addingTimeInterval(86400));
  const platform::Date midnight = calendar.startOfDay(tomorrow);
  StreakEntry second{midnight, currentStreak, std::move(completedStreaks)};

  completion(
      Timeline<StreakEntry>{{std::move(first), std::move(second)}, TimelineReloadPolicy::after(midnight)});
}

}  // namespace streak_widget
