// Our time zones against the C library's own reading of the same zone files (localtime_r with TZ set), for
// every zone the tz database defines: the transitions of 2020 to 2040 must be the same instants and offsets,
// and at a spread of instants of 2020 to 2030 (with each transition's eve) the offset, the wall time and the
// start of the day must agree. Once with the system's files and once with the same source compiled by zic
// into "slim" files, which leave everything after the zone's last rule change to the POSIX footer.
#include <gtest/gtest.h>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>

#include "platform/foundation/calendar.h"
#include "platform/foundation/icu_time_zone.h"
#include "platform/foundation/time_zone.h"
#include "platform/foundation/tz_database.h"
#include "tests/support/process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Seconds = std::int64_t;
constexpr Seconds kHour = 3600;
constexpr Seconds kDay = 86400;
constexpr Seconds k2020 = 1577836800;  // 2020-01-01T00:00:00Z
constexpr Seconds k2031 = 1924992000;  // 2031-01-01T00:00:00Z
constexpr Seconds k2038 = 2145916800;  // 2038-01-01T00:00:00Z, after the last transition of a "fat" file
constexpr Seconds k2041 = 2240524800;  // 2041-01-01T00:00:00Z

struct Transition {
  Seconds at = 0;
  int offsetAfter = 0;
  friend bool operator==(const Transition&, const Transition&) = default;
};

std::string iso(Seconds t) {
  char text[32];
  const std::time_t time = t;
  std::tm utc{};
  gmtime_r(&time, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The C library in one zone: TZ=":<id>" from construction on (each test restores TZ at its end).
class CLibraryZone {
 public:
  explicit CLibraryZone(const std::string& id) {
    // glibc reads a zone again only when TZ changes; a detour makes it read the file of a new TZDIR.
    setenv("TZ", "UTC0", 1);
    tzset();
    setenv("TZ", (":" + id).c_str(), 1);
    tzset();
  }
  std::tm local(Seconds t) const {
    const std::time_t time = t;
    std::tm out{};
    localtime_r(&time, &out);
    return out;
  }
  int offset(Seconds t) const { return static_cast<int>(local(t).tm_gmtoff); }
  // The local date as a day count, comparable across months.
  Seconds dayNumber(Seconds t) const {
    const std::tm tm = local(t);
    using namespace std::chrono;
    const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                              day{static_cast<unsigned>(tm.tm_mday)}};
    return sys_days{date}.time_since_epoch().count();
  }

  // The offset changes in [from, to): sampled daily (no two changes of these years lie within a day; the
  // closest are Morocco's and Gaza's month of Ramadan), each change bisected to the second.
  std::vector<Transition> transitions(Seconds from, Seconds to) const {
    std::vector<Transition> out;
    int before = offset(from);
    for (Seconds t = from + kDay; t < to + kDay; t += kDay) {
      const int now = offset(t);
      if (now == before) continue;
      Seconds lo = t - kDay, hi = t;  // offset(lo) == before, offset(hi) != before
      while (hi - lo > 1) {
        const Seconds mid = lo + (hi - lo) / 2;
        (offset(mid) == before ? lo : hi) = mid;
      }
      if (hi < to) out.push_back({hi, offset(hi)});
      before = now;
    }
    return out;
  }

  // The first instant of the local day that holds `t`: the day begins either when the wall clock passes its
  // midnight under one of the offsets in effect around it, or at a transition that jumps into it.
  Seconds startOfDay(Seconds t, const std::vector<Transition>& known) const {
    const Seconds day = dayNumber(t);
    const Seconds midnight = day * kDay;  // the wall time 00:00 of that day, counted as if it were UTC
    std::vector<int> offsets{offset(midnight - 30 * kHour)};
    std::vector<Seconds> candidates;
    for (const Transition& tr : known) {
      if (tr.at < midnight - 30 * kHour || tr.at > midnight + 30 * kHour) continue;
      offsets.push_back(tr.offsetAfter);
      if (dayNumber(tr.at) == day && dayNumber(tr.at - 1) < day) candidates.push_back(tr.at);
    }
    for (int o : offsets) {
      if (offset(midnight - o) == o) candidates.push_back(midnight - o);
    }
    return *std::min_element(candidates.begin(), candidates.end());
  }
};

std::vector<Transition> ourTransitions(const std::string& id, Seconds from, Seconds to) {
  const std::unique_ptr<icu::TimeZone> zone = makeIcuTimeZone(id);
  const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
  std::vector<Transition> out;
  icu::TimeZoneTransition transition;
  UDate at = static_cast<double>(from) * 1000;
  while (basic && basic->getNextTransition(at, false, transition) &&
         transition.getTime() < static_cast<double>(to) * 1000) {
    at = transition.getTime();
    const auto total = [](const icu::TimeZoneRule* rule) {
      return (rule->getRawOffset() + rule->getDSTSavings()) / 1000;
    };
    // ICU also reports changes between standard and daylight time that leave the clock as it is.
    if (total(transition.getFrom()) != total(transition.getTo())) {
      out.push_back({static_cast<Seconds>(at / 1000), total(transition.getTo())});
    }
  }
  return out;
}

// The disagreements of one zone, at most a few; empty when there are none.
std::string compareZone(const std::string& id) {
  std::ostringstream out;
  const CLibraryZone c(id);
  const std::vector<Transition> expected = c.transitions(k2020, k2041);
  const std::vector<Transition> ours = ourTransitions(id, k2020, k2041);
  if (ours != expected) {
    out << "transitions differ: C library " << expected.size() << ", ours " << ours.size();
    for (size_t i = 0; i < std::max(ours.size(), expected.size()); ++i) {
      const bool same = i < ours.size() && i < expected.size() && ours[i] == expected[i];
      if (same) continue;
      if (i < expected.size()) out << "; C " << iso(expected[i].at) << " " << expected[i].offsetAfter;
      if (i < ours.size()) out << "; ours " << iso(ours[i].at) << " " << ours[i].offsetAfter;
      break;
    }
    return out.str();
  }

  std::vector<Seconds> instants;
  // About weekly, drifting through the hours of the day.
  for (Seconds t = k2020; t < k2031; t += 7 * kDay + 3 * kHour + 1234) instants.push_back(t);
  for (Seconds t = k2038; t < k2038 + 400 * kDay; t += 7 * kDay + 3 * kHour + 1234) instants.push_back(t);
  for (const Transition& tr : expected) {
    for (Seconds t : {tr.at - kDay + 7 * kHour, tr.at - 1, tr.at, tr.at + 12 * kHour}) instants.push_back(t);
  }
  const Calendar calendar = Calendar::create(id, "en_US_POSIX").value();
  int faults = 0;
  for (Seconds t : instants) {
    const Date date = Date::unixTimestamp(static_cast<double>(t));
    const std::tm tm = c.local(t);
    const DateComponents fields = calendar.components(date);
    const Seconds start = static_cast<Seconds>(calendar.startOfDay(date).timeIntervalSince1970());
    const Seconds expectedStart = c.startOfDay(t, expected);
    const bool same = calendar.utcOffsetSeconds(date) == tm.tm_gmtoff && fields.year == tm.tm_year + 1900 &&
                      fields.month == tm.tm_mon + 1 && fields.day == tm.tm_mday &&
                      fields.hour == tm.tm_hour && fields.minute == tm.tm_min && fields.second == tm.tm_sec &&
                      start == expectedStart;
    if (!same && faults++ < 3) {
      out << "at " << iso(t) << ": C library " << tm.tm_gmtoff << " s, day from " << iso(expectedStart)
          << "; ours " << calendar.utcOffsetSeconds(date) << " s, day from " << iso(start) << "; ";
    }
  }
  return out.str();
}

void compareEveryZone(const std::vector<std::string>& zones, const std::string& label,
                      const std::vector<std::string>& skipped = {}) {
  const auto began = std::chrono::steady_clock::now();
  int failed = 0;
  for (const std::string& zone : zones) {
    if (std::find(skipped.begin(), skipped.end(), zone) != skipped.end()) continue;
    const std::string faults = compareZone(zone);
    if (!faults.empty() && failed++ < 20) ADD_FAILURE() << label << " " << zone << ": " << faults;
  }
  EXPECT_EQ(failed, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout << label << ": compared " << zones.size() << " zones with the C library in " << seconds << " s\n";
}

// The zones whose offsets in 2020 to 2030 ICU's own copy of the rules gives differently, with the first
// sampled instant (twice a day) where it does: what reading the system's database changes. Printed, not
// asserted, since the answer depends on how old the installed ICU is.
std::string zonesICUsOwnRulesAnswerDifferently(const std::vector<std::string>& zones) {
  std::ostringstream out;
  int count = 0;
  for (const std::string& id : zones) {
    const std::unique_ptr<icu::TimeZone> icuZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    if (*icuZone == icu::TimeZone::getUnknown()) {
      out << "\n  " << id << ": unknown to ICU";
      ++count;
      continue;
    }
    for (Seconds t = k2020; t < k2031; t += kDay / 2 + 1234) {
      std::int32_t raw = 0, savings = 0;
      UErrorCode status = U_ZERO_ERROR;
      icuZone->getOffset(static_cast<double>(t) * 1000, false, raw, savings, status);
      const int ours = timeZoneOffsetSeconds(id, Date::unixTimestamp(static_cast<double>(t)));
      if (U_SUCCESS(status) && (raw + savings) / 1000 != ours) {
        out << "\n  " << id << ": at " << iso(t) << " ICU " << (raw + savings) / 1000 << " s, database "
            << ours << " s";
        ++count;
        break;
      }
    }
  }
  return std::to_string(count) + " zones" + out.str();
}

TEST(TzDatabaseComparison, EveryZoneAgreesWithTheCLibrary) {
  const testing_support::ScopedEnvironment restore("TZ", std::nullopt);
  const std::vector<std::string> zones = knownTimeZoneIds();
  ASSERT_GT(zones.size(), 300u) << "no tz database in " << tzDatabaseDirectory();
  compareEveryZone(zones, "system files");
  UErrorCode status = U_ZERO_ERROR;
  std::cout << "answers that differ from ICU's own rules (tz " << icu::TimeZone::getTZDataVersion(status)
            << "), 2020 to 2030: " << zonesICUsOwnRulesAnswerDifferently(zones) << "\n";
}

TEST(TzDatabaseComparison, EveryZoneAgreesWithTheCLibraryOnSlimFiles) {
  const std::vector<std::string> zones = knownTimeZoneIds();
  ASSERT_GT(zones.size(), 300u) << "no tz database in " << tzDatabaseDirectory();
  const testing_support::TempDir slim;
  const auto zic = testing_support::runProgram(
      "/usr/sbin/zic", {"-b", "slim", "-d", slim.path().string(), tzDatabaseDirectory() + "/tzdata.zi"});
  ASSERT_EQ(zic.status, 0) << zic.err;
  const testing_support::ScopedEnvironment slimFiles({{"TZ", std::nullopt}, {"TZDIR", slim.path().string()}});
  // Debian 12's zic (glibc 2.36) ends the slim America/Ojinaga on its 2022-10-30 change to CST, with a footer
  // that says CDT until 2022-11-06. RFC 8536 requires the two to agree; the C library follows the footer
  // for that week, we keep the transition's CST, which is what the tz source says. The system's own files
  // (above) hold the week explicitly, and there both agree.
  compareEveryZone(zones, "slim files", {"America/Ojinaga"});
}

}  // namespace
}  // namespace platform
