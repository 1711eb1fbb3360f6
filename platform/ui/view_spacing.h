#pragma once

#include <algorithm>
#include <optional>

namespace platform::ui {

// The space a view prefers between itself and its neighbours in a stack, along the stack's axis: none for a
// view that asks for no gap at all (a Spacer), else a length in points.
using SpacingPreference = std::optional<double>;

// The platform's default preference, held by every view that has no rule of its own.
inline constexpr double kDefaultSpacing = 8;

// The gap a stack with default spacing leaves between two neighbours: the larger of their preferences
// (the vendor's `ViewSpacing.distance(to:along:)`: "returns the greater of the two values"), and none beside
// a view without a preference.
inline double spacingBetween(SpacingPreference first, SpacingPreference second) {
  if (!first || !second) return 0;
  return std::max(*first, *second);
}

}  // namespace platform::ui
