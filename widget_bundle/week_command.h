#pragma once

#include <vector>

#include "platform/foundation/json_fwd.h"
#include "streak/streak_date_model.h"

namespace widget_bundle {

// The current week as the medium widget judges it: one object per date with `date` (ISO 8601 with the
// device's offset), `weekday` (its letter), `isToday`, `completed` and `freeze`, keys in that order for
// reading.
nlohmann::ordered_json currentWeekJson(const std::vector<streak::StreakDateModel>& completedStreaks);

// Adds `widget-host week`, which prints `currentWeekJson` of the shared store's streak days.
void addWeekCommand();

}  // namespace widget_bundle
