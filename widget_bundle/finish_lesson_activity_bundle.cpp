#include "widget_bundle/finish_lesson_activity_bundle.h"

#include "lesson_activity/finish_lesson_activity_live_activity.h"
#include "streak_widget/day_streak_widget.h"

namespace widget_bundle {

std::vector<std::unique_ptr<platform::widgets::Widget>> FinishLessonActivityBundle::body() const {
  return platform::widgets::widgetList<lesson_activity::FinishLessonActivityLiveActivity,
                                       streak_widget::DayStreakWidget>();
}

}  // namespace widget_bundle
