#include "streak/streak_calendar.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/foundation/iso8601.h"

namespace streak {
namespace {

using platform::Calendar;
using platform::Date;

// Fixes the device's clock, zone and locale for one case; the next case or test sets its own.
class DeviceAt {
 public:
  DeviceAt(const std::string& zone, const std::string& locale, const std::string& now = "2026-03-25T12:00") {
    platform::setDeviceSettings({platform::parseISO8601(now, zone), zone, locale, {}});
  }
  ~DeviceAt() { platform::setDeviceSettings({}); }
};

Date at(const std::string& text, const std::string& zone) {
  return platform::parseISO8601(text, zone).value();
}

std::vector<std::string> weekAsText(const std::string& zone) {
  std::vector<std::string> out;
  for (Date date : currentWeekDates(Calendar::current())) out.push_back(platform::formatISO8601(date, zone));
  return out;
}

TEST(CurrentWeekDates, FollowsTheRegionsWeekAcrossZonesAndYears) {
  struct Case {
    const char* zone;
    const char* locale;
    const char* now;
    std::vector<std::string> week;
  };
  const Case cases[] = {
      // A Wednesday: Monday first in Germany, Sunday first in the US.
      {"Europe/Berlin",
       "de_DE",
       "2026-03-25T12:00",
       {"2026-03-23T00:00:00.000+01:00", "2026-03-24T00:00:00.000+01:00", "2026-03-25T00:00:00.000+01:00",
        "2026-03-26T00:00:00.000+01:00", "2026-03-27T00:00:00.000+01:00", "2026-03-28T00:00:00.000+01:00",
        "2026-03-29T00:00:00.000+01:00"}},  // the 23-hour day
      {"Europe/Berlin",
       "en_US",
       "2026-03-25T12:00",
       {"2026-03-22T00:00:00.000+01:00", "2026-03-23T00:00:00.000+01:00", "2026-03-24T00:00:00.000+01:00",
        "2026-03-25T00:00:00.000+01:00", "2026-03-26T00:00:00.000+01:00", "2026-03-27T00:00:00.000+01:00",
        "2026-03-28T00:00:00.000+01:00"}},
      // The week's very first instant and its very last second give the same week.
      {"Europe/Berlin",
       "de_DE",
       "2026-03-23T00:00:00",
       {"2026-03-23T00:00:00.000+01:00", "2026-03-24T00:00:00.000+01:00", "2026-03-25T00:00:00.000+01:00",
        "2026-03-26T00:00:00.000+01:00", "2026-03-27T00:00:00.000+01:00", "2026-03-28T00:00:00.000+01:00",
        "2026-03-29T00:00:00.000+01:00"}},
      {"Europe/Berlin",
       "de_DE",
       "2026-03-29T23:59:59",
       {"2026-03-23T00:00:00.000+01:00", "2026-03-24T00:00:00.000+01:00", "2026-03-25T00:00:00.000+01:00",
        "2026-03-26T00:00:00.000+01:00", "2026-03-27T00:00:00.000+01:00", "2026-03-28T00:00:00.000+01:00",
        "2026-03-29T00:00:00.000+01:00"}},
      // The 25-hour day opens the week; the later midnights are an hour further from UTC.
      {"Europe/Berlin",
       "en_US",
       "2026-10-27T12:00",
       {"2026-10-25T00:00:00.000+02:00", "2026-10-26T00:00:00.000+01:00", "2026-10-27T00:00:00.000+01:00",
        "2026-10-28T00:00:00.000+01:00", "2026-10-29T00:00:00.000+01:00", "2026-10-30T00:00:00.000+01:00",
        "2026-10-31T00:00:00.000+01:00"}},
      // Across the year: ISO week 53 of 2026 in Germany; week 1 of 2027 in China (Monday first, one minimal
      // day).
      {"Europe/Berlin",
       "de_DE",
       "2027-01-01T12:00",
       {"2026-12-28T00:00:00.000+01:00", "2026-12-29T00:00:00.000+01:00", "2026-12-30T00:00:00.000+01:00",
        "2026-12-31T00:00:00.000+01:00", "2027-01-01T00:00:00.000+01:00", "2027-01-02T00:00:00.000+01:00",
        "2027-01-03T00:00:00.000+01:00"}},
      {"Asia/Shanghai",
       "zh_CN",
       "2026-12-30T08:00",
       {"2026-12-28T00:00:00.000+08:00", "2026-12-29T00:00:00.000+08:00", "2026-12-30T00:00:00.000+08:00",
        "2026-12-31T00:00:00.000+08:00", "2027-01-01T00:00:00.000+08:00", "2027-01-02T00:00:00.000+08:00",
        "2027-01-03T00:00:00.000+08:00"}},
      {"America/New_York",
       "en_US",
       "2027-01-02T23:00",
       {"2026-12-27T00:00:00.000-05:00", "2026-12-28T00:00:00.000-05:00", "2026-12-29T00:00:00.000-05:00",
        "2026-12-30T00:00:00.000-05:00", "2026-12-31T00:00:00.000-05:00", "2027-01-01T00:00:00.000-05:00",
        "2027-01-02T00:00:00.000-05:00"}},
      // Quarter-hour offsets: Nepal, and the Chatham Islands on their first day of summer time.
      {"Asia/Kathmandu",
       "en_US",
       "2026-06-03T12:00",
       {"2026-05-31T00:00:00.000+05:45", "2026-06-01T00:00:00.000+05:45", "2026-06-02T00:00:00.000+05:45",
        "2026-06-03T00:00:00.000+05:45", "2026-06-04T00:00:00.000+05:45", "2026-06-05T00:00:00.000+05:45",
        "2026-06-06T00:00:00.000+05:45"}},
      {"Pacific/Chatham",
       "en_NZ",
       "2026-09-22T12:00",
       {"2026-09-21T00:00:00.000+12:45", "2026-09-22T00:00:00.000+12:45", "2026-09-23T00:00:00.000+12:45",
        "2026-09-24T00:00:00.000+12:45", "2026-09-25T00:00:00.000+12:45", "2026-09-26T00:00:00.000+12:45",
        "2026-09-27T00:00:00.000+12:45"}},
      // Beirut skips its Sunday midnight: that day's date is its first instant, 01:00 ...
      {"Asia/Beirut",
       "ar_LB",
       "2026-03-26T12:00",
       {"2026-03-23T00:00:00.000+02:00", "2026-03-24T00:00:00.000+02:00", "2026-03-25T00:00:00.000+02:00",
        "2026-03-26T00:00:00.000+02:00", "2026-03-27T00:00:00.000+02:00", "2026-03-28T00:00:00.000+02:00",
        "2026-03-29T01:00:00.000+03:00"}},
      // ... and when it opens the week, every later date keeps 01:00.
      {"Asia/Beirut",
       "en_US",
       "2026-03-31T12:00",
       {"2026-03-29T01:00:00.000+03:00", "2026-03-30T01:00:00.000+03:00", "2026-03-31T01:00:00.000+03:00",
        "2026-04-01T01:00:00.000+03:00", "2026-04-02T01:00:00.000+03:00", "2026-04-03T01:00:00.000+03:00",
        "2026-04-04T01:00:00.000+03:00"}},
      // Tehran skipped the midnight of its third day (Persian calendar, Saturday first): the seventh date, at
      // 01:00, falls after the end of the week and is left out.
      {"Asia/Tehran",
       "fa_IR",
       "2021-03-23T12:00",
       {"2021-03-20T00:00:00.000+03:30", "2021-03-21T00:00:00.000+03:30", "2021-03-22T01:00:00.000+04:30",
        "2021-03-23T01:00:00.000+04:30", "2021-03-24T01:00:00.000+04:30", "2021-03-25T01:00:00.000+04:30"}},
      // Whole days the zone never had: Samoa's Friday 2011-12-30 and Kwajalein's Saturday 1993-08-21.
      {"Pacific/Apia",
       "en_US",
       "2011-12-28T12:00",
       {"2011-12-25T00:00:00.000-10:00", "2011-12-26T00:00:00.000-10:00", "2011-12-27T00:00:00.000-10:00",
        "2011-12-28T00:00:00.000-10:00", "2011-12-29T00:00:00.000-10:00", "2011-12-31T00:00:00.000+14:00"}},
      {"Pacific/Apia",
       "ar_EG",
       "2011-12-28T12:00",  // Saturday first: the week ends on the missing Friday
       {"2011-12-24T00:00:00.000-10:00", "2011-12-25T00:00:00.000-10:00", "2011-12-26T00:00:00.000-10:00",
        "2011-12-27T00:00:00.000-10:00", "2011-12-28T00:00:00.000-10:00", "2011-12-29T00:00:00.000-10:00"}},
      {"Pacific/Apia",
       "en_MV",
       "2011-12-31T12:00",  // Friday first: the week begins on it
       {"2011-12-31T00:00:00.000+14:00", "2012-01-01T00:00:00.000+14:00", "2012-01-02T00:00:00.000+14:00",
        "2012-01-03T00:00:00.000+14:00", "2012-01-04T00:00:00.000+14:00", "2012-01-05T00:00:00.000+14:00"}},
      {"Pacific/Kwajalein",
       "en_US",
       "1993-08-20T12:00",
       {"1993-08-15T00:00:00.000-12:00", "1993-08-16T00:00:00.000-12:00", "1993-08-17T00:00:00.000-12:00",
        "1993-08-18T00:00:00.000-12:00", "1993-08-19T00:00:00.000-12:00", "1993-08-20T00:00:00.000-12:00"}},
  };
  for (const Case& c : cases) {
    DeviceAt device(c.zone, c.locale, c.now);
    EXPECT_EQ(weekAsText(c.zone), c.week) << c.zone << " " << c.locale << " at " << c.now;
  }
}

TEST(CurrentWeekDates, ReadsTheCalendarItIsGivenAndTheDeviceClock) {
  DeviceAt device("Europe/Berlin", "de_DE", "2026-03-25T12:00");
  const std::vector<Date> mondayFirst = currentWeekDates(Calendar::current());
  const std::vector<Date> sundayFirst = currentWeekDates(Calendar::create("Europe/Berlin", "en_US").value());
  ASSERT_EQ(mondayFirst.size(), 7u);
  ASSERT_EQ(sundayFirst.size(), 7u);
  EXPECT_EQ(sundayFirst[1], mondayFirst[0]);

  platform::setDeviceSettings({at("2026-04-01T12:00", "Europe/Berlin"), "Europe/Berlin", "de_DE", {}});
  EXPECT_EQ(currentWeekDates(Calendar::current()).front(), at("2026-03-30T00:00", "Europe/Berlin"));
}

TEST(IsSameDay, ComparesLocalDaysOfTheDevicesCurrentZone) {
  struct Case {
    const char* zone;
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Europe/Berlin", "2026-03-24T23:59:00+01:00", "2026-03-25T00:01:00+01:00", false},
      {"Europe/Berlin", "2026-03-25T00:00:00+01:00", "2026-03-25T23:59:00+01:00", true},
      {"Europe/Berlin", "2026-10-25T00:00:00+02:00", "2026-10-25T23:00:00+01:00",
       true},  // 24 h apart, one day
      {"America/New_York", "2026-11-01T00:30:00-04:00", "2026-11-01T23:30:00-05:00", true},
      // 00:00 UTC on the first of a month is still the last day of the month before west of Greenwich.
      {"America/New_York", "2026-04-01T00:00:00Z", "2026-03-31T12:00:00-04:00", true},
      {"UTC", "2026-04-01T00:00:00Z", "2026-03-31T12:00:00Z", false},
      // The same two instants are one day in one zone and two in another.
      {"UTC", "2026-03-25T01:00:00Z", "2026-03-25T20:00:00Z", true},
      {"Asia/Tokyo", "2026-03-25T01:00:00Z", "2026-03-25T20:00:00Z", false},
      {"Asia/Kolkata", "2026-03-25T18:29:00Z", "2026-03-25T18:31:00Z", false},  // 23:59 and 00:01 at +05:30
      // Samoa's Thursday ended at 23:59:59 -10:00 and the next instant was Saturday.
      {"Pacific/Apia", "2011-12-30T09:59:59Z", "2011-12-30T10:00:00Z", false},
  };
  for (const Case& c : cases) {
    DeviceAt device(c.zone, "en_US");
    EXPECT_EQ(isSameDay(at(c.a, c.zone), at(c.b, c.zone)), c.same) << c.zone << " " << c.a << " " << c.b;
  }
}

TEST(WeekdayInitial, IsTheFirstGraphemeOfTheFullWeekdayName) {
  struct Case {
    const char* locale;
    const char* zone;
    const char* instant;
    const char* initial;
  };
  const Case cases[] = {
      {"en_US", "UTC", "2026-03-23T12:00:00Z", "M"},
      {"fr_FR", "UTC", "2026-03-23T12:00:00Z", "l"},   // lundi, lower case as the locale writes it
      {"de_DE", "UTC", "2026-03-24T12:00:00Z", "D"},   // Dienstag
      {"hi_IN", "UTC", "2026-03-23T12:00:00Z", "सो"},  // सोमवार: consonant with its vowel sign
      {"ta_IN", "UTC", "2026-03-23T12:00:00Z", "தி"},  // திங்கள்
      {"km_KH", "UTC", "2026-03-23T12:00:00Z", "ច័"},   // ច័ន្ទ
      {"ko_KR", "UTC", "2026-03-23T12:00:00Z", "월"},  // 월요일, a precomposed syllable
      {"fa_IR", "Asia/Tehran", "2026-03-23T12:00:00Z", "د"},  // دوشنبه
      // The weekday of the instant in the device's zone: Monday 01:00 in Tokyo is Sunday in New York.
      {"en_US", "Asia/Tokyo", "2026-03-22T16:00:00Z", "M"},
      {"en_US", "America/New_York", "2026-03-22T16:00:00Z", "S"},
  };
  for (const Case& c : cases) {
    DeviceAt device(c.zone, c.locale);
    EXPECT_EQ(weekdayInitial(at(c.instant, "UTC")), c.initial) << c.locale << " " << c.zone;
  }
}

// Where the full names all start alike (星期, يوم/ال, יום, วัน), the locale's narrow standalone names label
// the whole week; elsewhere the first letters stay, as they tell as many days apart.
TEST(WeekdayInitial, TellsTheDaysOfTheWeekApart) {
  struct Case {
    const char* locale;
    const char* week;  // Sunday first
  };
  const Case cases[] = {
      {"en_US", "S M T W T F S"},        {"de_DE", "S M D M D F S"},        {"ru_RU", "в п в с ч п с"},
      {"fr_FR", "d l m m j v s"},        {"ko_KR", "일 월 화 수 목 금 토"}, {"zh_CN", "日 一 二 三 四 五 六"},
      {"zh_TW", "日 一 二 三 四 五 六"}, {"ar_EG", "ح ن ث ر خ ج س"},        {"he_IL", "א׳ ב׳ ג׳ ד׳ ה׳ ו׳ ש׳"},
      {"th_TH", "อา จ อ พ พฤ ศ ส"},
  };
  for (const Case& c : cases) {
    DeviceAt device("UTC", c.locale);
    std::string week;
    for (int day = 0; day < 7; ++day) {
      week += (day ? " " : "") +
              weekdayInitial(at("2026-03-22T12:00:00Z", "UTC").addingTimeInterval(day * 86400.0));
    }
    EXPECT_EQ(week, c.week) << c.locale;
  }
}

TEST(WeekdayInitial, GivesTheEnglishLettersOfAWeek) {
  DeviceAt device("Europe/London", "en_GB");
  std::string letters;
  for (int day = 0; day < 7; ++day) {
    letters += weekdayInitial(at("2026-03-23T12:00", "Europe/London").addingTimeInterval(day * 86400.0));
  }
  EXPECT_EQ(letters, "MTWTFSS");
}

TEST(StreakStatus, TheFirstRecordOnTheDayDecides) {
  DeviceAt device("America/New_York", "en_US");
  const Date day = at("2026-03-25T15:00", "America/New_York");
  const StreakDateModel sameDay{at("2026-03-25T08:00", "America/New_York"), false};
  const StreakDateModel sameDayFrozen{at("2026-03-25T22:00", "America/New_York"), true};
  const StreakDateModel dayBefore{at("2026-03-24T23:59", "America/New_York"), true};
  // Midnight UTC of the 26th is still the evening of the 25th in New York.
  const StreakDateModel utcMidnight{at("2026-03-26T00:00:00Z", "UTC"), true};
  struct Case {
    std::vector<StreakDateModel> records;
    StreakStatus status;
  };
  const Case cases[] = {
      {{}, {false, false}},
      {{dayBefore}, {false, false}},
      {{sameDay, sameDayFrozen}, {true, false}},
      {{dayBefore, sameDayFrozen, sameDay}, {true, true}},
      {{utcMidnight}, {true, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(streakStatus(day, c.records), c.status) << c.records.size() << " records";
  }
}

}  // namespace
}  // namespace streak
