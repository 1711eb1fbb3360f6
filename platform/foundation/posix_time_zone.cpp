#include "platform/foundation/posix_time_zone.h"

namespace platform {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  bool accept(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // "<+0530>" or at least three letters.
  std::optional<std::string> name() {
    const std::size_t start = pos_;
    if (accept('<')) {
      while (pos_ < text_.size() && (isAlnum(text_[pos_]) || text_[pos_] == '+' || text_[pos_] == '-'))
        ++pos_;
      const std::size_t length = pos_ - start - 1;
      if (!accept('>') || length < 3) return std::nullopt;
      return std::string(text_.substr(start + 1, length));
    }
    while (pos_ < text_.size() && isAlpha(text_[pos_])) ++pos_;
    if (pos_ - start < 3) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  // [+-]hh[:mm[:ss]] in seconds, hours up to `maxHours`.
  std::optional<std::int32_t> duration(int maxHours) {
    const int sign = accept('-') ? -1 : (accept('+'), 1);
    const auto hours = number(1, 3);
    if (!hours || *hours > maxHours) return std::nullopt;
    std::int32_t seconds = *hours * 3600;
    for (int unit : {60, 1}) {
      if (!accept(':')) break;
      const auto part = number(2, 2);
      if (!part || *part > 59) return std::nullopt;
      seconds += *part * unit;
    }
    return sign * seconds;
  }

  std::optional<PosixTransitionRule> rule() {
    PosixTransitionRule rule;
    if (accept('M')) {
      const auto month = number(1, 2);
      const auto week = month && accept('.') ? number(1, 1) : std::nullopt;
      const auto weekday = week && accept('.') ? number(1, 1) : std::nullopt;
      if (!weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6)
        return std::nullopt;
      rule.month = *month;
      rule.week = *week;
      rule.weekday = *weekday;
    } else {
      const bool julian = accept('J');
      const auto day = number(1, 3);
      if (!day || (julian ? *day < 1 || *day > 365 : *day > 365)) return std::nullopt;
      rule.kind = julian ? PosixTransitionRule::Kind::julianDay : PosixTransitionRule::Kind::zeroBasedDay;
      rule.day = *day;
    }
    if (accept('/')) {
      const auto time = duration(167);
      if (!time) return std::nullopt;
      rule.time = *time;
    }
    return rule;
  }

 private:
  static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }

  // Between `minDigits` and `maxDigits` decimal digits.
  std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
    int value = 0;
    std::size_t digits = 0;
    while (digits < maxDigits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_++] - '0');
      ++digits;
    }
    if (digits < minDigits) return std::nullopt;
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<PosixTimeZone> parsePosixTimeZone(std::string_view text) {
  Parser in(text);
  PosixTimeZone zone;
  const auto standardName = in.name();
  const auto standardOffset = standardName ? in.duration(24) : std::nullopt;
  if (!standardOffset) return std::nullopt;
  zone.standardName = *standardName;
  zone.standardOffset = -*standardOffset;
  if (in.atEnd()) return zone;

  PosixDaylightTime daylight;
  const auto daylightName = in.name();
  if (!daylightName) return std::nullopt;
  daylight.name = *daylightName;
  // Without its own offset, daylight time is an hour ahead of standard time.
  daylight.utcOffset = zone.standardOffset + 3600;
  if (!in.atEnd() && !in.accept(',')) {
    const auto offset = in.duration(24);
    if (!offset || !in.accept(',')) return std::nullopt;
    daylight.utcOffset = -*offset;
  } else if (in.atEnd()) {
    return std::nullopt;
  }
  const auto start = in.rule();
  const auto end = start && in.accept(',') ? in.rule() : std::nullopt;
  if (!end || !in.atEnd()) return std::nullopt;
  daylight.start = *start;
  daylight.end = *end;
  zone.daylight = daylight;
  return zone;
}

}  // namespace platform
