#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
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

  // The instant `millis` whole milliseconds after the reference date: the double nearest to it.
  static constexpr Date millisecondsSinceReferenceDate(std::int64_t millis) {
    return Date(static_cast<double>(millis) / 1000.0);
  }
  // Whole milliseconds since the reference date, rounded down, so that no text or calendar field shows a
  // later millisecond than the instant holds; but the double nearest to a whole millisecond counts as that
  // millisecond (0.001 is a little above or below 1 ms), so a time read to the millisecond keeps its text.
  // Clamped to ±2^52 ms (about 142,000 years); NaN gives the lower bound.
  std::int64_t wholeMillisecondsSinceReferenceDate() const {
    constexpr double kBound = 4503599627370496.0;  // 2^52
    const double scaled = seconds_ * 1000.0;
    if (!(scaled > -kBound)) return -static_cast<std::int64_t>(kBound);
    if (scaled >= kBound) return static_cast<std::int64_t>(kBound);
    auto millis = static_cast<std::int64_t>(std::floor(scaled));
    if (millisecondsSinceReferenceDate(millis).seconds_ > seconds_) --millis;
    if (millisecondsSinceReferenceDate(millis + 1).seconds_ == seconds_) ++millis;
    return millis;
  }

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
