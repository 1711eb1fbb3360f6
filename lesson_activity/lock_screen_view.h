#pragma once

#include "lesson_activity/book_cover_view.h"
#include "platform/ui/view.h"

namespace lesson_activity {

// The heading "Finish your lesson", the progress bar and the streak badge (icon and count).
platform::ui::View lessonProgressView(const FinishLessonActivityContext& context);

// The activity on the lock screen: a dark gradient card with the cover and title row over
// `lessonProgressView`. It sets no size of its own; it takes the area the platform gives the activity.
struct FinishLessonActivityLockScreenView {
  FinishLessonActivityContext context;
  CoverReadLimits coverLimits = {};

  platform::ui::View body() const;
};

}  // namespace lesson_activity
