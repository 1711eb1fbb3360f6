#include "streak/streak_store.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

namespace streak {

const std::string& appGroupIdentifier() {
  static const std::string id = COMPANION_APP_GROUP_ID;
  return id;
}

const StreakStore& StreakStore::shared() {
  static std::once_flag once;
  static StreakStore* store = nullptr;
  std::call_once(once, [] {
    auto defaults = platform::UserDefaults::suite(appGroupIdentifier());
    if (!defaults) {
      std::cerr << "widget-host: cannot open the shared defaults suite \"" << appGroupIdentifier()
                << "\" (check the app-group identifier of the build)\n";
      std::exit(70);
    }
    store = new StreakStore(std::move(defaults));  // lives as long as the process
  });
  return *store;
}

StreakStore::StreakStore(std::unique_ptr<platform::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

StreakSnapshot StreakStore::fetchStreak() const {
  StreakSnapshot snapshot;
  snapshot.currentStreak = defaults_->integerForKey(currentStreakKey);
  if (auto data = defaults_->dataForKey(completedStreaksKey)) {
    if (auto records = decodeStreakDateModels(platform::stringView(*data)))
      snapshot.completedStreaks = std::move(*records);
  }
  return snapshot;
}

}  // namespace streak
