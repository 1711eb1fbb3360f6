#include "lesson_activity/circular_progress_bar.h"

#include "platform/ui/animation.h"
#include "platform/ui/shape.h"

namespace lesson_activity {

using namespace platform::ui;

View CircularProgressBar::body() const {
  return ZStack({
      Circle().stroke(backgroundColor, StrokeStyle{.lineWidth = width, .lineCap = LineCap::butt}),
      // A circle's outline starts at three o'clock; turning it a quarter back starts the arc at twelve.
      Circle()
          .trim(0, trimEnd(progress))
          .stroke(foregroundColor, StrokeStyle{.lineWidth = width, .lineCap = LineCap::round})
          .rotationEffect(Angle::degrees(-90))
          .animation(easeInOut(0.3), progress),
  });
}

}  // namespace lesson_activity
