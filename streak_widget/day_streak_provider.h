#pragma once

#include "platform/widgets/timeline.h"
#include "streak_widget/streak_entry.h"

namespace streak_widget {

// Serves the streak widget's placeholder, snapshot and timeline from the shared store; keeps no state.
class DayStreakProvider : public platform::widgets::TimelineProvider<StreakEntry> {
 public:
  using Context = platform::widgets::TimelineProviderContext;

  // Now, a zero streak and no days; the store is not read.
  StreakEntry placeholder(const Context& context) const override;
  // Now, with one fetch of the store.
  void getSnapshot(const Context& context,
                   platform::widgets::Completion<StreakEntry> completion) const override;
  // Two entries from one fetch: now and the next local midnight, reloading after that midnight.
  void getTimeline(
      const Context& context,
      platform::widgets::Completion<platform::widgets::Timeline<StreakEntry>> completion) const override;
};

}  // namespace streak_widget
