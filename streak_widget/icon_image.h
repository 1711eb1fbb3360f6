#pragma once

#include <string>

#include "platform/ui/view.h"
#include "streak/streak_calendar.h"

namespace streak_widget {

// A bundle image scaled to fit a side × side square, centred, clipped to a continuous rounded square of
// `cornerRadius` (radius 0 clips to the square itself).
platform::ui::View iconImage(const std::string& name, double side, double cornerRadius);

// The streak mark for a day's status: frozen, completed, or grey for a day still open.
std::string statusIconName(const streak::StreakStatus& status);
// That mark as an icon `side` points square, drawn in the accent group's colour on a tinted home screen.
platform::ui::View streakMark(const streak::StreakStatus& status, double side);

}  // namespace streak_widget
