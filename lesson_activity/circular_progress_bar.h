#pragma once

#include "platform/ui/color.h"
#include "platform/ui/view.h"

namespace lesson_activity {

// A progress ring: a full track and an arc from twelve o'clock clockwise; changes of `progress` animate the
// arc (ease-in-out, 0.3 s). The ring is the largest circle centred in what it is given; it sets no size of
// its own.
struct CircularProgressBar {
  double progress;
  platform::ui::Color backgroundColor;
  platform::ui::Color foregroundColor;
  double width;

  // Where the arc's trim ends: `progress`, capped at 1 (no lower clamp: a negative value draws no arc).
  static double trimEnd(double progress) { return progress > 1 ? 1 : progress; }

  platform::ui::View body() const;
};

}  // namespace lesson_activity
