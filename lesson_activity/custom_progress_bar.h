#pragma once

#include <algorithm>
#include <concepts>
#include <limits>
#include <optional>

#include "platform/ui/animation.h"
#include "platform/ui/shape.h"
#include "platform/ui/view.h"

namespace lesson_activity {

// A closed range of values, lower bound first.
template <class T>
struct ClosedRange {
  T lowerBound;
  T upperBound;
};

// A horizontal bar with rounded ends: a track and, over it from the leading edge, the part that `selection`
// fills of `range`. Generic over a binary floating-point type; changes of `selection` animate (ease-in-out,
// 0.3 s).
template <std::floating_point T>
requires(std::numeric_limits<T>::radix == 2) struct CustomProgressBar {
  T selection;
  ClosedRange<T> range;
  platform::ui::AnyShapeStyle background;
  platform::ui::AnyShapeStyle foreground;
  double cornerRadius;
  std::optional<double> height;

  // The fill's width in a bar `width` points wide, computed in `T`: the bounds are widened to include 0..1
  // (lower at most 0, upper at least 1), `selection` is clamped into them and mapped linearly.
  static double filledWidth(T selection, ClosedRange<T> range, double width) {
    const T lower = std::max(range.lowerBound, T(0));
    const T upper = std::max(range.upperBound, T(1));
    T clamped = std::min(selection, upper);
    clamped = std::max(clamped, lower);
    const T fraction = (clamped - lower) / (upper - lower);
    return width * static_cast<double>(fraction);
  }

  platform::ui::View body() const {
    using namespace platform::ui;
    const CustomProgressBar bar = *this;
    return GeometryReader([bar](const GeometryProxy& proxy) -> View {
             return ZStack(
                 Alignment::leading,
                 {RoundedRectangle(bar.cornerRadius).fill(bar.background),
                  RoundedRectangle(bar.cornerRadius)
                      .fill(bar.foreground)
                      .frame(filledWidth(bar.selection, bar.range, proxy.size.width), std::nullopt)});
           })
        .frame(std::nullopt, height)
        .animation(easeInOut(0.3), static_cast<double>(selection));
  }
};

}  // namespace lesson_activity
