#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/json_fwd.h"
#include "streak/streak_date_model.h"

namespace streak_widget {

// One timeline entry of the streak widget.
struct StreakEntry {
  platform::Date date;
  std::int64_t currentStreak = 0;
  std::vector<streak::StreakDateModel> completedStreaks;
};

// The entry as the host prints it: the streak and each day with its date in ISO 8601 in the device's zone.
platform::Json describeEntry(const StreakEntry& entry);

}  // namespace streak_widget
