#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"

namespace platform {

// "2026-03-29T00:00:00.000+01:00": the instant as wall time in `timeZoneId` with its offset, to the
// millisecond.
std::string formatISO8601(Date date, const std::string& timeZoneId);

// Reads "YYYY-MM-DDTHH:MM[:SS[.fraction]]" followed by "Z", "±HH:MM", "±HHMM" or nothing; without an offset
// the wall time is read in `timeZoneId`. A space may stand for the "T". None for any other text.
std::optional<Date> parseISO8601(std::string_view text, const std::string& timeZoneId);

}  // namespace platform
