#pragma once

#include <optional>

#include "platform/ui/geometry.h"

namespace platform::ui {

// One axis of a size proposal: unspecified (asks for the ideal size), a finite length (0 asks for the
// minimum) or infinite (asks for the maximum).
class ProposedLength {
 public:
  enum class Kind { unspecified, finite, infinite };

  constexpr ProposedLength() = default;
  // A length; infinity becomes the infinite proposal and negative lengths become 0.
  constexpr ProposedLength(double length)  // NOLINT(google-explicit-constructor): tables read `{150, 100}`
      : kind_(length == infinity ? Kind::infinite : Kind::finite), value_(length > 0 ? length : 0) {}
  constexpr ProposedLength(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)

  static constexpr ProposedLength unspecified() { return {}; }
  static constexpr ProposedLength infinite() { return ProposedLength(infinity); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool isUnspecified() const { return kind_ == Kind::unspecified; }
  constexpr bool isFinite() const { return kind_ == Kind::finite; }
  constexpr bool isInfinite() const { return kind_ == Kind::infinite; }
  // The length (infinity for the infinite proposal); `fallback` when unspecified.
  constexpr double valueOr(double fallback) const {
    return kind_ == Kind::unspecified ? fallback : (kind_ == Kind::infinite ? infinity : value_);
  }
  // The length, if one was proposed.
  constexpr std::optional<double> value() const {
    if (kind_ == Kind::unspecified) return std::nullopt;
    return valueOr(0);
  }
  // The proposal left after taking `amount` away (padding); unspecified and infinite stay as they are.
  constexpr ProposedLength inset(double amount) const {
    return kind_ == Kind::finite ? ProposedLength(value_ - amount > 0 ? value_ - amount : 0) : *this;
  }
  friend constexpr bool operator==(const ProposedLength&, const ProposedLength&) = default;

 private:
  Kind kind_ = Kind::unspecified;
  double value_ = 0;
};

// What a parent offers its child, per axis.
struct ProposedSize {
  ProposedLength width;
  ProposedLength height;

  static constexpr ProposedSize unspecified() { return {}; }
  static constexpr ProposedSize zero() { return {0.0, 0.0}; }
  static constexpr ProposedSize infinite() { return {infinity, infinity}; }
  static constexpr ProposedSize exactly(const Size& size) { return {size.width, size.height}; }

  // The platform's stand-in for a missing dimension when a concrete size is needed (10 × 10 by default).
  Size replacingUnspecifiedDimensions(Size by = {10, 10}) const {
    return {width.valueOr(by.width), height.valueOr(by.height)};
  }
  ProposedLength along(Axis axis) const { return axis == Axis::horizontal ? width : height; }
  ProposedLength across(Axis axis) const { return axis == Axis::horizontal ? height : width; }
  static ProposedSize alongAxis(Axis axis, ProposedLength main, ProposedLength cross) {
    return axis == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
  }
  friend constexpr bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

}  // namespace platform::ui
