#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace platform::ui {

// One stack child as the sharing step sees it: its lengths along the stack axis for a proposal of 0 and
// of infinity, and its layout priority.
struct StackItem {
  double minimum = 0;
  double maximum = 0;
  double priority = 0;
};

// Shares `available` (the stack's main-axis proposal minus the gaps) among the children: highest priority
// group first, each group offered what is left minus the minimum lengths of all lower groups; inside a
// group least flexible (maximum - minimum) first, among equals the larger minimum first, then source order;
// each child offered an equal share of what is left and its chosen length subtracted. `choose(i, offer)` is
// child i's answer to an offer. Returns the offers, in source order.
std::vector<double> shareStackSpace(double available, std::span<const StackItem> items,
                                    const std::function<double(std::size_t, double)>& choose);

}  // namespace platform::ui
