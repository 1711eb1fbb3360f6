#include "platform/foundation/iso8601.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/calendar.h"
#include "platform/foundation/time_zone.h"

namespace platform {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::sys_days;
using std::chrono::year_month_day;
using Millis = std::chrono::sys_time<milliseconds>;

constexpr std::int64_t kMillisPerDay = 86'400'000;
constexpr std::int64_t kReferenceMillis = static_cast<std::int64_t>(Date::kUnixEpochOffset) * 1000;
// The Julian day number of 1970-01-01, as Calendar numbers local days.
constexpr int kJulianDayOf1970 = 2440588;

// Four-digit years hold the wall times 0000-01-01T00:00 to 9999-12-31T23:59:59.999. An instant whose wall
// time falls outside writes as the nearest instant whose text fits: the text stays valid ISO 8601 for any
// value, including the far-out dates a store may hold (1e16 s would overflow the arithmetic). The instant is
// first bounded to two days beyond those years, more than the widest offset, so that the sums below cannot
// overflow.
constexpr std::int64_t kFirstWallMillis =
    sys_days{std::chrono::year{0} / 1 / 1}.time_since_epoch().count() * kMillisPerDay;
constexpr std::int64_t kLastWallMillis =
    sys_days{std::chrono::year{10000} / 1 / 1}.time_since_epoch().count() * kMillisPerDay - 1;

// Reads exactly `width` decimal digits at `pos`.
bool readDigits(std::string_view text, size_t& pos, size_t width, int& out) {
  if (pos + width > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < width; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += width;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// "Z", "±HH", "±HH:MM", "±HHMM" and, for the offsets with seconds of local mean time, "±HH:MM:SS" and
// "±HHMMSS": seconds east of UTC.
std::optional<int> readOffset(std::string_view text, size_t& pos) {
  if (expect(text, pos, 'Z') || expect(text, pos, 'z')) return 0;
  const char sign = pos < text.size() ? text[pos] : '\0';
  if (sign != '+' && sign != '-') return std::nullopt;
  ++pos;
  int hours = 0, minutes = 0, seconds = 0;
  if (!readDigits(text, pos, 2, hours)) return std::nullopt;
  if (pos < text.size()) {
    const bool extended = expect(text, pos, ':');
    if (!readDigits(text, pos, 2, minutes)) return std::nullopt;
    if (pos < text.size() && (!extended || expect(text, pos, ':')) && !readDigits(text, pos, 2, seconds))
      return std::nullopt;
  }
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60 + seconds);
}

// The instant `millis` after the reference date plus a fraction of a millisecond given by its digits,
// never reaching the next millisecond.
Date dateFromMillis(std::int64_t millis, std::string_view subMillisecondDigits) {
  const Date whole = Date::millisecondsSinceReferenceDate(millis);
  if (subMillisecondDigits.empty()) return whole;
  const std::string fraction = "0." + std::string(subMillisecondDigits.substr(0, 15));
  double part = 0;
  std::from_chars(fraction.data(), fraction.data() + fraction.size(), part);
  const Date next = Date::millisecondsSinceReferenceDate(millis + 1);
  const double seconds = whole.timeIntervalSinceReferenceDate() + part / 1000.0;
  return seconds < next.timeIntervalSinceReferenceDate()
             ? Date(seconds)
             : Date(std::nextafter(next.timeIntervalSinceReferenceDate(), -INFINITY));
}

}  // namespace

std::string formatISO8601(Date date, const std::string& timeZoneId) {
  // Truncated to the millisecond: 23:59:59.9996 is still that day.
  const std::int64_t instant =
      std::clamp(date.wholeMillisecondsSinceReferenceDate() + kReferenceMillis,
                 kFirstWallMillis - 2 * kMillisPerDay, kLastWallMillis + 2 * kMillisPerDay);
  const int offset =
      timeZoneOffsetSeconds(timeZoneId, Date::millisecondsSinceReferenceDate(instant - kReferenceMillis));
  const Millis wall{
      milliseconds{std::clamp(instant + std::int64_t{offset} * 1000, kFirstWallMillis, kLastWallMillis)}};
  const sys_days day = std::chrono::floor<days>(wall);
  const year_month_day civil{day};
  const std::chrono::hh_mm_ss time{wall - day};
  // An offset with seconds (Africa/Monrovia until 1972, local mean time before standard time) keeps them,
  // as ICU's ISO 8601 offset fields do: writing whole minutes would name another instant.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%s", static_cast<int>(civil.year()),
                static_cast<unsigned>(civil.month()), static_cast<unsigned>(civil.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()),
                utcOffsetText(offset).c_str());
  return buffer;
}

std::optional<Date> parseISO8601(std::string_view text, const std::string& timeZoneId) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !readDigits(text, pos, 2, day))
    return std::nullopt;
  if (!(expect(text, pos, 'T') || expect(text, pos, 't') || expect(text, pos, ' '))) return std::nullopt;
  if (!readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute))
    return std::nullopt;
  std::string_view fraction;
  if (expect(text, pos, ':')) {
    if (!readDigits(text, pos, 2, second)) return std::nullopt;
    if (expect(text, pos, '.') || expect(text, pos, ',')) {
      const size_t start = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos == start) return std::nullopt;
      fraction = text.substr(start, pos - start);
    }
  }
  const year_month_day civil{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
  if (!civil.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;  // 60: a leap second

  // The wall time in whole milliseconds, and what the fraction holds below them.
  int fractionMillis = 0;
  for (size_t i = 0; i < 3; ++i)
    fractionMillis = fractionMillis * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  const std::string_view belowMillis = fraction.size() > 3 ? fraction.substr(3) : std::string_view();
  const std::int64_t dayNumber = sys_days{civil}.time_since_epoch().count();
  const int millisOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + fractionMillis;

  if (pos == text.size()) {
    // A local wall time resolves as the calendar resolves every wall time: one the zone skipped to the first
    // instant after the gap, one it repeated to its first occurrence.
    // A zone nobody knows reads as UTC, as the device's own calendar reads it.
    const auto calendar = Calendar::create(isKnownTimeZone(timeZoneId) ? timeZoneId : "UTC", "en_US_POSIX");
    if (!calendar) return std::nullopt;
    const auto resolved =
        calendar->dateFromLocalDay(static_cast<int>(dayNumber + kJulianDayOf1970), millisOfDay);
    if (!resolved) return std::nullopt;
    const std::int64_t millis = resolved->wholeMillisecondsSinceReferenceDate();
    const std::int64_t wall = dayNumber * kMillisPerDay + millisOfDay - kReferenceMillis;
    // Inside a gap the answer is the gap's end, which no fraction follows.
    const bool existed = millis + std::int64_t{timeZoneOffsetSeconds(timeZoneId, *resolved)} * 1000 == wall;
    return dateFromMillis(millis, existed ? belowMillis : std::string_view());
  }
  const auto offset = readOffset(text, pos);
  if (!offset || pos != text.size()) return std::nullopt;
  return dateFromMillis(
      dayNumber * kMillisPerDay + millisOfDay - std::int64_t{*offset} * 1000 - kReferenceMillis, belowMillis);
}

}  // namespace platform
