/*
 * Saves, changes and later restores environment variables through one shared helper.
 */
#include "tests/support/scoped_environment.h"

#include <cstdlib>
#include <ctime>

namespace testing_support {
namespace {

void apply(const ScopedEnvironment::Setting& setting) {
  if (setting.second) {
    setenv(setting.first.c_str(), setting.second->c_str(), 1);
  } else {
    unsetenv(setting.first.c_str());
  }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(const std::vector<Setting>& settings) {
  for (const Setting& setting : settings) {
    const char* value = std::getenv(setting.first.c_str());
    // Copied before `apply`, because setenv may invalidate the pointer getenv gave.
    saved_.emplace_back(setting.first, value ? std::optional<std::string>(value) : std::nullopt);
    apply(setting);
  }
  tzset();
}

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first, so a name listed twice ends at the value it had before the first change.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(*it);
  tzset();
}

}  // namespace testing_support
