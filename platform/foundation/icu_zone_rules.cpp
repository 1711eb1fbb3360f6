#include "platform/foundation/icu_zone_rules.h"

#include <unicode/dtrule.h>
#include <unicode/rbtz.h>
#include <unicode/tzrule.h>

#include <chrono>
#include <map>
#include <tuple>
#include <vector>

#include "platform/foundation/posix_time_zone.h"
#include "platform/foundation/tzif.h"

namespace platform {
namespace {

constexpr double kMillisPerSecond = 1000.0;
// ICU's calendars reach about 5.8 million years either way; transitions beyond a million years (zic's
// "big bang" at -2^59 s among them) only say which type held first.
constexpr std::int64_t kOutermostTransition = std::int64_t{1} << 45;

// ICU splits an offset into a raw (standard) part and daylight savings; only their sum moves the clock.
struct Offsets {
  std::string name;
  std::int32_t raw = 0;
  std::int32_t savings = 0;

  auto key() const { return std::tie(name, raw, savings); }
  friend bool operator<(const Offsets& a, const Offsets& b) { return a.key() < b.key(); }
};

// Daylight time's savings are its offset less the standard offset before it (or, before any, the first
// one after). Where that is not positive (Europe/Dublin's winter "daylight" time in the tz database's main
// form, whose savings are negative) the type counts as standard time: the sum, which is all a clock shows,
// stays the same.
std::vector<Offsets> splitOffsets(const TzifZone& zone, const std::vector<std::uint8_t>& typeOfPeriod) {
  std::optional<std::int32_t> standard;
  for (std::uint8_t type : typeOfPeriod) {
    if (!zone.types[type].isDaylight) {
      standard = zone.types[type].utcOffset;
      break;
    }
  }
  std::vector<Offsets> out;
  for (std::uint8_t type : typeOfPeriod) {
    const TzifLocalTimeType& t = zone.types[type];
    if (!t.isDaylight) standard = t.utcOffset;
    if (t.isDaylight && standard && t.utcOffset > *standard) {
      out.push_back({t.abbreviation, *standard, t.utcOffset - *standard});
    } else {
      out.push_back({t.abbreviation, t.utcOffset, 0});
    }
  }
  return out;
}

icu::UnicodeString unicode(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

std::int32_t millis(std::int32_t seconds) { return seconds * 1000; }

// The ICU date rule of a POSIX switch, its time being wall time before the switch as POSIX says.
std::unique_ptr<icu::DateTimeRule> dateRule(const PosixTransitionRule& rule) {
  using Kind = PosixTransitionRule::Kind;
  const std::int32_t time = millis(rule.time);
  constexpr auto kWall = icu::DateTimeRule::WALL_TIME;
  if (rule.kind == Kind::monthWeekDay) {
    return std::make_unique<icu::DateTimeRule>(rule.month - 1, rule.week == 5 ? -1 : rule.week,
                                               rule.weekday + 1, time, kWall);
  }
  // "Jn" never counts February 29, so it names the same month and day every year; "n" does so only up to
  // February 28.
  if (rule.kind == Kind::zeroBasedDay && rule.day >= 59) return nullptr;
  const int dayOfYear = rule.kind == Kind::julianDay ? rule.day - 1 : rule.day;
  using namespace std::chrono;
  const year_month_day date{sys_days{2001y / January / 1} + days{dayOfYear}};  // 2001: not a leap year
  return std::make_unique<icu::DateTimeRule>(static_cast<int>(static_cast<unsigned>(date.month())) - 1,
                                             static_cast<int>(static_cast<unsigned>(date.day())), time,
                                             kWall);
}

// The offsets of a POSIX zone's daylight and standard time. ICU wants savings of zero or more, so where
// "daylight" time is behind standard time (Europe/Dublin) it is the standard time that carries savings.
std::pair<Offsets, Offsets> posixOffsets(const PosixTimeZone& zone) {
  const PosixDaylightTime& daylight = *zone.daylight;
  const std::int32_t raw = std::min(zone.standardOffset, daylight.utcOffset);
  return {{daylight.name, raw, daylight.utcOffset - raw},
          {zone.standardName, raw, zone.standardOffset - raw}};
}

// A POSIX zone's two annual rules from `startYear` on: into daylight time, then back to standard time.
using AnnualRules =
    std::pair<std::unique_ptr<icu::AnnualTimeZoneRule>, std::unique_ptr<icu::AnnualTimeZoneRule>>;
std::optional<AnnualRules> annualRules(const PosixTimeZone& zone, int startYear) {
  const auto start = dateRule(zone.daylight->start);
  const auto end = dateRule(zone.daylight->end);
  if (!start || !end) return std::nullopt;
  const auto [daylight, standard] = posixOffsets(zone);
  const auto rule = [&](const Offsets& o, const icu::DateTimeRule& date) {
    return std::make_unique<icu::AnnualTimeZoneRule>(unicode(o.name), millis(o.raw), millis(o.savings), date,
                                                     startYear, icu::AnnualTimeZoneRule::MAX_YEAR);
  };
  return std::make_pair(rule(daylight, *start), rule(standard, *end));
}

int utcYear(std::int64_t unixTime) {
  using namespace std::chrono;
  const year_month_day date{floor<days>(sys_seconds{seconds{unixTime}})};
  return static_cast<int>(date.year());
}

std::unique_ptr<icu::RuleBasedTimeZone> complete(std::unique_ptr<icu::RuleBasedTimeZone> zone) {
  UErrorCode status = U_ZERO_ERROR;
  zone->complete(status);
  if (U_FAILURE(status)) return nullptr;
  return zone;
}

}  // namespace

std::unique_ptr<icu::RuleBasedTimeZone> icuTimeZoneFromTzif(const std::string& id, const TzifZone& zone) {
  std::optional<PosixTimeZone> footer;
  if (!zone.footer.empty()) {
    footer = parsePosixTimeZone(zone.footer);
    if (!footer) return nullptr;
  }
  // Period 0 holds before the first kept transition, period i + 1 from transition i on.
  std::vector<std::uint8_t> typeOfPeriod{0};
  std::vector<std::int64_t> starts;
  for (const TzifTransition& t : zone.transitions) {
    if (t.unixTime < -kOutermostTransition) {
      typeOfPeriod[0] = t.type;
    } else if (t.unixTime <= kOutermostTransition) {
      typeOfPeriod.push_back(t.type);
      starts.push_back(t.unixTime);
    }
  }
  const std::vector<Offsets> offsets = splitOffsets(zone, typeOfPeriod);
  std::map<Offsets, std::vector<UDate>> startsByOffsets;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    startsByOffsets[offsets[i + 1]].push_back(static_cast<double>(starts[i]) * kMillisPerSecond);
  }

  std::unique_ptr<icu::AnnualTimeZoneRule> daylightRule, standardRule;
  if (footer && footer->daylight) {
    // The annual rules take over from the year after the last transition. The switches of that year itself
    // that come after it join the transitions, computed by the same rules.
    const int lastYear = starts.empty() ? 0 : utcYear(starts.back());
    auto rules = annualRules(*footer, lastYear + 1);
    auto sameYear = annualRules(*footer, lastYear);
    if (!rules || !sameYear) return nullptr;
    std::tie(daylightRule, standardRule) = std::move(*rules);
    const auto [daylight, standard] = posixOffsets(*footer);
    UDate at = 0;
    const auto addIfLater = [&](const icu::AnnualTimeZoneRule& rule, const Offsets& before,
                                const Offsets& after) {
      if (!starts.empty() && rule.getStartInYear(lastYear, millis(before.raw), millis(before.savings), at) &&
          at > static_cast<double>(starts.back()) * kMillisPerSecond) {
        startsByOffsets[after].push_back(at);
      }
    };
    addIfLater(*sameYear->first, standard, daylight);
    addIfLater(*sameYear->second, daylight, standard);
  }

  const Offsets& first = offsets[0];
  auto out = std::make_unique<icu::RuleBasedTimeZone>(
      unicode(id),
      new icu::InitialTimeZoneRule(unicode(first.name), millis(first.raw), millis(first.savings)));
  UErrorCode status = U_ZERO_ERROR;
  for (const auto& [o, times] : startsByOffsets) {
    out->addTransitionRule(
        new icu::TimeArrayTimeZoneRule(unicode(o.name), millis(o.raw), millis(o.savings), times.data(),
                                       static_cast<std::int32_t>(times.size()), icu::DateTimeRule::UTC_TIME),
        status);
  }
  if (daylightRule) {
    out->addTransitionRule(daylightRule.release(), status);
    out->addTransitionRule(standardRule.release(), status);
  }
  if (U_FAILURE(status)) return nullptr;
  return complete(std::move(out));
}

std::unique_ptr<icu::RuleBasedTimeZone> icuTimeZoneFromPosix(const std::string& id,
                                                             const PosixTimeZone& zone) {
  if (!zone.daylight) {
    return complete(std::make_unique<icu::RuleBasedTimeZone>(
        unicode(id),
        new icu::InitialTimeZoneRule(unicode(zone.standardName), millis(zone.standardOffset), 0)));
  }
  auto rules = annualRules(zone, 1);
  if (!rules) return nullptr;
  auto& [daylightRule, standardRule] = *rules;
  auto out = std::make_unique<icu::RuleBasedTimeZone>(
      unicode(id), new icu::InitialTimeZoneRule(unicode(zone.standardName), standardRule->getRawOffset(),
                                                standardRule->getDSTSavings()));
  UErrorCode status = U_ZERO_ERROR;
  out->addTransitionRule(daylightRule.release(), status);
  out->addTransitionRule(standardRule.release(), status);
  if (U_FAILURE(status)) return nullptr;
  return complete(std::move(out));
}

}  // namespace platform
