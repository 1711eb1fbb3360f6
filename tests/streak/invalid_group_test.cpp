// Built against a copy of the store compiled with an app-group identifier that names no suite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/exit_status.h"
#include "streak/streak_store.h"

namespace streak {
namespace {

TEST(StreakStoreTest, ASuiteThatCannotBeOpenedIsABuildFaultNamingIt) {
  try {
    (void)StreakStore::shared();
    FAIL() << "the store opened a suite named NSGlobalDomain";
  } catch (const platform::BuildFault& fault) {
    EXPECT_THAT(fault.what(),
                testing::StartsWith("cannot open the shared defaults suite: \"NSGlobalDomain\" is "
                                    "not a suite name"));
  }
}

}  // namespace
}  // namespace streak
