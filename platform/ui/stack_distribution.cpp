#include "platform/ui/stack_distribution.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace platform::ui {

std::vector<double> shareStackSpace(double available, std::span<const StackItem> items,
                                    const std::function<double(std::size_t, double)>& choose) {
  std::vector<double> offers(items.size(), 0);
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  // Steps 3 and 4: priority groups highest first; least flexible first inside a group; among equally
  // flexible children the larger minimum first, then source order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (items[a].priority != items[b].priority) return items[a].priority > items[b].priority;
    const double flexA = items[a].maximum - items[a].minimum;
    const double flexB = items[b].maximum - items[b].minimum;
    if (flexA != flexB) return flexA < flexB;
    return items[a].minimum > items[b].minimum;
  });

  double remaining = available;
  std::size_t index = 0;
  while (index < order.size()) {
    double priority = items[order[index]].priority;
    std::size_t groupEnd = index;
    while (groupEnd < order.size() && items[order[groupEnd]].priority == priority) ++groupEnd;
    double reservedBelow = 0;
    for (std::size_t k = groupEnd; k < order.size(); ++k) reservedBelow += items[order[k]].minimum;
    double groupRemaining = std::max(0.0, remaining - reservedBelow);
    // Step 5: an equal share of what is left; leftovers flow to the more flexible children after.
    for (std::size_t k = index; k < groupEnd; ++k) {
      std::size_t child = order[k];
      double offer = groupRemaining == std::numeric_limits<double>::infinity()
                         ? groupRemaining
                         : std::max(0.0, groupRemaining / static_cast<double>(groupEnd - k));
      offers[child] = offer;
      double chosen = choose(child, offer);
      if (groupRemaining != std::numeric_limits<double>::infinity()) groupRemaining -= chosen;
      if (remaining != std::numeric_limits<double>::infinity()) remaining -= chosen;
    }
    index = groupEnd;
  }
  return offers;
}

}  // namespace platform::ui
