#pragma once

#include <vector>

#include "platform/foundation/date.h"
#include "platform/ui/view.h"
#include "streak/streak_date_model.h"

namespace streak_widget {

// One day of the medium widget's strip: a 28 × 53 capsule, filled unless the day is still to come, outlined
// in white when it is today, with the weekday letter at its top and the day's mark at its bottom; the cell
// takes an even share of the strip's width and centres the capsule in it.
platform::ui::View dayCell(platform::Date date, const std::vector<streak::StreakDateModel>& completedStreaks);

}  // namespace streak_widget
