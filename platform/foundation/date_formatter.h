#pragma once

#include <string>

#include "platform/foundation/date.h"

namespace platform {

// Formats instants as text with a pattern ("EEEE", "yyyy-MM-dd"), in a locale's language and calendar
// system and a time zone; both start as the device's current ones.
class DateFormatter {
 public:
  DateFormatter();

  void setLocale(const std::string& localeId);
  void setTimeZone(const std::string& timeZoneId);
  // A pattern of CLDR date field symbols, with quoted literal text, as the platform formatter takes it.
  void setDateFormat(const std::string& pattern);
  const std::string& dateFormat() const { return pattern_; }

  // The instant as wall time in the formatter's time zone, written with its pattern and locale.
  std::string stringFromDate(Date date) const;

 private:
  std::string localeId_;
  std::string timeZoneId_;
  std::string pattern_;
};

}  // namespace platform
