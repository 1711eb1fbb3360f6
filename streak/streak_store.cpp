#include "streak/streak_store.h"

#include "platform/foundation/exit_status.h"

namespace streak {

const std::string& appGroupIdentifier() {
  static const std::string id = COMPANION_APP_GROUP_ID;
  return id;
}

const StreakStore& StreakStore::shared() {
  // A function-local static, not call_once: an initializer that throws leaves it unset, and the throw
  // unwinds in every build (call_once's goes through the C library's pthread_once, which a static build
  // cannot unwind through, so the fault aborted instead of reaching the entry).
  static StreakStore* const store = [] {
    auto defaults = platform::UserDefaults::suite(appGroupIdentifier());
    // The suite's name is the build's app group: a name the store refuses is a fault of the build.
    if (!defaults) {
      throw platform::BuildFault("cannot open the shared defaults suite: " + defaults.error() +
                                 " (check the app-group identifier of the build)");
    }
    return new StreakStore(std::move(*defaults));  // lives as long as the process
  }();
  return *store;
}

StreakStore::StreakStore(std::unique_ptr<platform::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

StreakSnapshot StreakStore::fetchStreak() const {
  StreakSnapshot snapshot;
  snapshot.currentStreak = defaults_->integerForKey(kCurrentStreakKey);
  if (auto data = defaults_->dataForKey(kCompletedStreaksKey, kMaxCompletedStreaksBytes)) {
    if (auto records = decodeStreakDateModels(platform::stringView(*data)))
      snapshot.completedStreaks = std::move(*records);
  }
  return snapshot;
}

}  // namespace streak
