#pragma once

#include <compare>
#include <functional>

namespace platform {

// An instant: seconds since the reference date 2001-01-01 00:00:00 UTC, as the platform counts them.
class Date {
 public:
  // Seconds between 1970-01-01 and the reference date.
  static constexpr double kUnixEpochOffset = 978307200.0;

  constexpr Date() = default;
  constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

  // The instant `unixTimestamp` seconds after 1970-01-01 00:00:00 UTC; fractions are kept.
  static constexpr Date unixTimestamp(double seconds) { return Date(seconds - kUnixEpochOffset); }
  // The current instant of the device clock (which `--now` may fix).
  static Date now();

  constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
  constexpr double timeIntervalSince1970() const { return seconds_ + kUnixEpochOffset; }
  constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

  friend constexpr auto operator<=>(Date, Date) = default;
  friend constexpr bool operator==(Date, Date) = default;

 private:
  double seconds_ = 0;
};

}  // namespace platform

template <>
struct std::hash<platform::Date> {
  size_t operator()(platform::Date d) const noexcept {
    // Fold -0.0 into 0.0 so that equal instants hash alike.
    double s = d.timeIntervalSinceReferenceDate();
    return std::hash<double>{}(s == 0 ? 0.0 : s);
  }
};
