#include "platform/foundation/calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <string_view>

#include "platform/foundation/device.h"
#include "platform/foundation/exit_status.h"
#include "platform/foundation/icu_locale.h"
#include "platform/foundation/icu_time_zone.h"
#include "platform/foundation/time_zone.h"

namespace platform {
namespace {

// The weekday a locale's "fw" keyword names ("en_US@fw=mon", "en-US-u-fw-mon"): the user's own choice of
// first weekday, which ICU 72 does not read by itself. None when the keyword is absent or unknown.
std::optional<UCalendarDaysOfWeek> firstWeekdayKeyword(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  char value[8] = {};
  const int32_t length = locale.getKeywordValue("fw", value, sizeof value, status);
  if (U_FAILURE(status) || length != 3) return std::nullopt;
  const char* const names[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  for (int day = 0; day < 7; ++day) {
    if (std::string_view(value) == names[day]) return static_cast<UCalendarDaysOfWeek>(UCAL_SUNDAY + day);
  }
  return std::nullopt;
}

// None when ICU cannot make one (a locale whose calendar keyword names a calendar it lacks, or no ICU data).
std::unique_ptr<icu::Calendar> makeIcuCalendar(const std::string& timeZoneId, const std::string& localeId) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = canonicalLocale(localeId);
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(makeIcuTimeZone(timeZoneId).release(), locale, status));
  if (U_FAILURE(status) || !calendar) return nullptr;
  if (auto firstWeekday = firstWeekdayKeyword(locale)) calendar->setFirstDayOfWeek(*firstWeekday);
  // A wall time that does not exist moves forward past the gap; one that exists twice is its first
  // occurrence. Both match how the platform resolves a start of day.
  calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  calendar->setLenient(true);
  return calendar;
}

}  // namespace

struct Calendar::Impl {
  std::unique_ptr<icu::Calendar> calendar;

  // ICU calendars carry their current time as state; every query sets it first.
  icu::Calendar& at(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toIcuDate(date), status);
    return *calendar;
  }
};

Calendar Calendar::current() {
  const std::string zone = currentTimeZoneId();
  auto calendar = create(isKnownTimeZone(zone) ? zone : "UTC", currentLocaleId());
  // The device's locale was checked when it was set; ICU failing for it, or for UTC, is an install without
  // ICU's data.
  if (!calendar) throw BuildFault("the device's calendar: " + calendar.error());
  return std::move(calendar).value();
}

Result<Calendar, std::string> Calendar::create(const std::string& timeZoneId, const std::string& localeId) {
  // ICU reads a zone it does not know as UTC without a word: the caller decides instead.
  if (!isKnownTimeZone(timeZoneId)) return Failure{"unknown time zone \"" + timeZoneId + "\""};
  auto calendar = makeIcuCalendar(timeZoneId, localeId);
  if (!calendar) return Failure{"no calendar for the locale \"" + localeId + "\""};
  return Calendar(std::make_unique<Impl>(Impl{std::move(calendar)}), timeZoneId, localeId);
}

Calendar::Calendar(std::unique_ptr<Impl> impl, std::string timeZoneId, std::string localeId)
    : impl_(std::move(impl)), timeZoneId_(std::move(timeZoneId)), localeId_(std::move(localeId)) {}

Calendar::Calendar(const Calendar& other)
    : impl_(std::make_unique<Impl>(Impl{std::unique_ptr<icu::Calendar>(other.impl_->calendar->clone())})),
      timeZoneId_(other.timeZoneId_),
      localeId_(other.localeId_) {}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) *this = Calendar(other);
  return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

int Calendar::firstWeekday() const { return impl_->calendar->getFirstDayOfWeek(); }

int Calendar::minimumDaysInFirstWeek() const { return impl_->calendar->getMinimalDaysInFirstWeek(); }

DateComponents Calendar::components(Date date) const {
  icu::Calendar& cal = impl_->at(date);
  UErrorCode status = U_ZERO_ERROR;
  DateComponents c;
  c.era = cal.get(UCAL_ERA, status);
  c.year = cal.get(UCAL_YEAR, status);
  c.month = cal.get(UCAL_MONTH, status) + 1;
  c.day = cal.get(UCAL_DATE, status);
  c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
  c.minute = cal.get(UCAL_MINUTE, status);
  c.second = cal.get(UCAL_SECOND, status);
  c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
  c.yearForWeekOfYear = cal.get(UCAL_YEAR_WOY, status);
  c.weekOfYear = cal.get(UCAL_WEEK_OF_YEAR, status);
  return c;
}

std::optional<Date> Calendar::startOfWeek(int yearForWeekOfYear, int weekOfYear) const {
  icu::Calendar& cal = *impl_->calendar;
  cal.clear();
  cal.set(UCAL_YEAR_WOY, yearForWeekOfYear);
  cal.set(UCAL_WEEK_OF_YEAR, weekOfYear);
  cal.set(UCAL_DAY_OF_WEEK, cal.getFirstDayOfWeek());
  UErrorCode status = U_ZERO_ERROR;
  UDate millis = cal.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromIcuDate(millis);
}

std::optional<Date> Calendar::dateFromLocalDay(int localDayNumber, int millisecondOfDay) const {
  icu::Calendar& cal = *impl_->calendar;
  cal.clear();
  cal.set(UCAL_JULIAN_DAY, localDayNumber);
  cal.set(UCAL_MILLISECONDS_IN_DAY, millisecondOfDay);
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = cal.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return fromIcuDate(millis);
}

std::optional<Date> Calendar::dateByAddingDays(int days, Date date) const {
  icu::Calendar& cal = impl_->at(date);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t julianDay = cal.get(UCAL_JULIAN_DAY, status);
  const int32_t millisInDay = cal.get(UCAL_MILLISECONDS_IN_DAY, status);
  if (U_FAILURE(status)) return std::nullopt;
  // Step the local day number and keep the wall time, then resolve it like any wall time. ICU's add() steps
  // 24 real hours and corrects only the offset change modulo one day, so six days from Sunday 2011-12-25 in
  // Pacific/Apia (which skipped Friday the 30th) landed on Sunday 2012-01-01 instead of Saturday the 31st.
  return dateFromLocalDay(julianDay + days, millisInDay);
}

Date Calendar::startOfDay(Date date) const {
  // Where midnight was skipped and the day begins later, the "next valid" answer is that first instant.
  return dateFromLocalDay(localDayNumber(date), 0).value_or(date);
}

bool Calendar::isDateInSameDay(Date a, Date b) const {
  // The local day number stands for (era, year, month, day) in every calendar system, including the leap
  // months of lunisolar calendars, which repeat a month number.
  return localDayNumber(a) == localDayNumber(b);
}

int Calendar::localDayNumber(Date date) const {
  UErrorCode status = U_ZERO_ERROR;
  return impl_->at(date).get(UCAL_JULIAN_DAY, status);
}

bool Calendar::isDateInToday(Date date) const { return isDateInSameDay(date, Date::now()); }

int Calendar::utcOffsetSeconds(Date date) const { return timeZoneOffsetSeconds(timeZoneId_, date); }

}  // namespace platform
