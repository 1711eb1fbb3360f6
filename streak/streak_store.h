#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "streak/streak_date_model.h"

namespace streak {

// What the containing app last stored: the current streak and the streak days, in stored order.
struct StreakSnapshot {
  std::int64_t currentStreak = 0;
  std::vector<StreakDateModel> completedStreaks;
};

// The read-only view of the app group's shared defaults. One per process, made on first use.
class StreakStore {
 public:
  static constexpr const char* kCurrentStreakKey = "current_streak";
  static constexpr const char* kCompletedStreaksKey = "completed_streaks";
  // The largest "completed_streaks" value read: 1 MiB, about 23,000 records (sixty years of days). A longer
  // value counts as unreadable (no days) and is never loaded, so that no store can push the widget past its
  // memory budget.
  static constexpr std::size_t kMaxCompletedStreaksBytes = 1 << 20;

  // The process-wide store. The first call opens the app group's suite; a suite that cannot be opened is a
  // build fault: `platform::BuildFault` naming the suite, which the host turns into its exit status 70.
  static const StreakStore& shared();

  explicit StreakStore(std::unique_ptr<platform::UserDefaults> defaults);

  // Reads both keys afresh. Never fails: absent or undecodable values give 0 and an empty list.
  StreakSnapshot fetchStreak() const;

 private:
  std::unique_ptr<platform::UserDefaults> defaults_;
};

// The app-group identifier shared with the containing app (a build setting).
const std::string& appGroupIdentifier();

}  // namespace streak
