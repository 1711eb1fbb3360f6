#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/result.h"

namespace platform {

// Calendar fields of one instant in a calendar's time zone. Months run 1...12; weekday 1 is Sunday.
struct DateComponents {
  int era = 0;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;
  int yearForWeekOfYear = 0;
  int weekOfYear = 0;
};

// A calendar in a time zone with a locale's week rules (first weekday, minimal days in the first week).
// Day arithmetic keeps the time of day; where a wall time does not exist (a skipped hour or midnight) the
// result is the first existing instant after the gap. Not for concurrent use: make one per thread.
class Calendar {
 public:
  // The device's calendar at this moment: its time zone (UTC when the setting names none, as
  // `checkTimeZoneSetting` says), its locale's calendar system and week rules.
  static Calendar current();
  // The calendar of `localeId` in the zone `timeZoneId`; fails for a zone that is not known
  // (`isKnownTimeZone`) or a locale ICU can make no calendar for.
  static Result<Calendar, std::string> create(const std::string& timeZoneId, const std::string& localeId);
  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);
  Calendar(Calendar&&) noexcept;
  Calendar& operator=(Calendar&&) noexcept;
  ~Calendar();

  const std::string& timeZoneId() const { return timeZoneId_; }
  const std::string& localeId() const { return localeId_; }
  // 1 = Sunday ... 7 = Saturday.
  int firstWeekday() const;
  int minimumDaysInFirstWeek() const;

  DateComponents components(Date date) const;
  // The first instant of the week `weekOfYear` of `yearForWeekOfYear` (the first weekday at 00:00, or the
  // first existing instant of that day); none when the fields cannot form an instant.
  std::optional<Date> startOfWeek(int yearForWeekOfYear, int weekOfYear) const;
  // The instant `days` calendar days from `date` with the same wall time of day (no wrapping); a target day
  // or wall time that does not exist in the zone resolves to the first existing instant after it.
  std::optional<Date> dateByAddingDays(int days, Date date) const;
  // The instant at which the wall clock shows `millisecondOfDay` on local day `localDayNumber` (as
  // localDayNumber counts them). A wall time the zone skipped resolves to the first instant after the gap,
  // one it repeated to its first occurrence: every day computation and every local time read resolves so.
  std::optional<Date> dateFromLocalDay(int localDayNumber, int millisecondOfDay) const;
  // The first instant of the calendar day that contains `date`.
  Date startOfDay(Date date) const;
  // Same local day (era, year, month, day, and leap month where the calendar has them) in this calendar's
  // zone.
  bool isDateInSameDay(Date a, Date b) const;
  // Same local day as the device's current instant (`Date::now()`).
  bool isDateInToday(Date date) const;
  // The Julian day number of the local calendar day that contains `date`: consecutive local days differ by 1.
  int localDayNumber(Date date) const;
  // Seconds east of UTC in effect at `date`.
  int utcOffsetSeconds(Date date) const;

 private:
  struct Impl;
  Calendar(std::unique_ptr<Impl> impl, std::string timeZoneId, std::string localeId);
  std::unique_ptr<Impl> impl_;
  std::string timeZoneId_;
  std::string localeId_;
};

}  // namespace platform
