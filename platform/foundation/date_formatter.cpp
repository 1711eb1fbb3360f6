#include "platform/foundation/date_formatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/foundation/device.h"
#include "platform/foundation/icu_locale.h"
#include "platform/foundation/icu_time_zone.h"

namespace platform {

DateFormatter::DateFormatter() : localeId_(currentLocaleId()), timeZoneId_(currentTimeZoneId()) {}

void DateFormatter::setLocale(const std::string& localeId) { localeId_ = localeId; }

void DateFormatter::setTimeZone(const std::string& timeZoneId) { timeZoneId_ = timeZoneId; }

void DateFormatter::setDateFormat(const std::string& pattern) { pattern_ = pattern; }

std::string DateFormatter::stringFromDate(Date date) const {
  // Built per call from the settings: the formatter holds plain values, so it can be copied, moved and
  // changed freely, and the ICU object never outlives one request.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = canonicalLocale(localeId_);
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern_), locale, status);
  if (U_FAILURE(status)) return {};
  format.adoptTimeZone(makeIcuTimeZone(timeZoneId_).release());
  icu::UnicodeString text;
  format.format(toIcuDate(date), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace platform
