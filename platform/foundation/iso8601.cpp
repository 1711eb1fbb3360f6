#include "platform/foundation/iso8601.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/calendar.h"

namespace platform {
namespace {

constexpr long long kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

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

}  // namespace

std::string formatISO8601(Date date, const std::string& timeZoneId) {
  const int offset = Calendar(timeZoneId, "en_US_POSIX").utcOffsetSeconds(date);
  const long long wallMillis = std::llround((date.timeIntervalSince1970() + offset) * 1000.0);
  const long long wallSeconds = floorDiv(wallMillis, 1000);
  const long long millis = wallMillis - wallSeconds * 1000;
  const long long days = floorDiv(wallSeconds, kSecondsPerDay);
  const long long secondOfDay = wallSeconds - days * kSecondsPerDay;
  long long year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civilFromDays(days, year, month, day);
  const int absOffset = std::abs(offset);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lld%c%02d:%02d", year, month,
                day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60, millis,
                offset < 0 ? '-' : '+', absOffset / 3600, absOffset / 60 % 60);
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
  double fraction = 0;
  if (expect(text, pos, ':')) {
    if (!readDigits(text, pos, 2, second)) return std::nullopt;
    if (expect(text, pos, '.') || expect(text, pos, ',')) {
      double scale = 0.1;
      size_t start = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        fraction += (text[pos] - '0') * scale;
        scale /= 10;
        ++pos;
      }
      if (pos == start) return std::nullopt;
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  // Reject days past the month's end (2026-02-30).
  long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  {
    long long y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    if (static_cast<int>(m) != month || static_cast<int>(d) != day) return std::nullopt;
  }
  const double wall =
      static_cast<double>(days * kSecondsPerDay + hour * 3600 + minute * 60 + second) + fraction;

  if (pos == text.size()) {
    // Local wall time: find the offset in effect at that wall time (twice, to settle near a transition).
    Calendar calendar(timeZoneId, "en_US_POSIX");
    Date guess = Date::unixTimestamp(wall - calendar.utcOffsetSeconds(Date::unixTimestamp(wall)));
    return Date::unixTimestamp(wall - calendar.utcOffsetSeconds(guess));
  }
  int offset = 0;
  if (expect(text, pos, 'Z') || expect(text, pos, 'z')) {
    offset = 0;
  } else {
    const char sign = pos < text.size() ? text[pos] : '\0';
    if (sign != '+' && sign != '-') return std::nullopt;
    ++pos;
    int oh = 0, om = 0;
    if (!readDigits(text, pos, 2, oh)) return std::nullopt;
    expect(text, pos, ':');
    if (pos < text.size() && !readDigits(text, pos, 2, om)) return std::nullopt;
    if (oh > 23 || om > 59) return std::nullopt;
    offset = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  }
  if (pos != text.size()) return std::nullopt;
  return Date::unixTimestamp(wall - offset);
}

}  // namespace platform
