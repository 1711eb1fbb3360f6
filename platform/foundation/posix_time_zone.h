#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The day and time of year at which a POSIX TZ rule switches: "Mm.w.d" (weekday d, 0 = Sunday, of week w of
// month m, where week 5 is the last), "Jn" (day n of 1...365, February 29 never counted) or "n" (day n of
// 0...365, February 29 counted), at `time` seconds of local wall time as it was before the switch. RFC 8536
// lets the time run from -167 to 167 hours, so a switch may fall on another day than the one named.
struct PosixTransitionRule {
  enum class Kind { monthWeekDay, julianDay, zeroBasedDay };
  Kind kind = Kind::monthWeekDay;
  int month = 0;
  int week = 0;
  int weekday = 0;
  int day = 0;
  std::int32_t time = 7200;

  friend bool operator==(const PosixTransitionRule&, const PosixTransitionRule&) = default;
};

struct PosixDaylightTime {
  std::string name;
  std::int32_t utcOffset = 0;  // seconds east of UTC
  PosixTransitionRule start;   // into daylight time
  PosixTransitionRule end;     // back to standard time

  friend bool operator==(const PosixDaylightTime&, const PosixDaylightTime&) = default;
};

// A POSIX TZ rule string such as "CET-1CEST,M3.5.0,M10.5.0/3" or "<+0530>-5:30": note that POSIX counts
// offsets west of UTC, the reverse of `utcOffset`.
struct PosixTimeZone {
  std::string standardName;
  std::int32_t standardOffset = 0;  // seconds east of UTC
  std::optional<PosixDaylightTime> daylight;

  friend bool operator==(const PosixTimeZone&, const PosixTimeZone&) = default;
};

// Reads a whole POSIX TZ string with RFC 8536's extensions. None for anything else, and for daylight time
// without its rules ("CET-1CEST"): the C library would borrow the rules of its "posixrules" file, which is
// a guess we do not make.
std::optional<PosixTimeZone> parsePosixTimeZone(std::string_view text);

}  // namespace platform
