// Built against a copy of the store compiled with an app-group identifier that names no suite.
#include <gtest/gtest.h>

#include "streak/streak_store.h"

namespace streak {
namespace {

TEST(StreakStoreDeathTest, ASuiteThatCannotBeOpenedEndsTheProcessNamingIt) {
  EXPECT_EXIT(StreakStore::shared(), testing::ExitedWithCode(70),
              "cannot open the shared defaults suite \"NSGlobalDomain\"");
}

}  // namespace
}  // namespace streak
