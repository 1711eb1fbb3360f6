#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One local time type of a compiled zone file: an offset, whether it is daylight time, an abbreviation.
struct TzifLocalTimeType {
  std::int32_t utcOffset = 0;  // seconds east of UTC
  bool isDaylight = false;
  std::string abbreviation;

  friend bool operator==(const TzifLocalTimeType&, const TzifLocalTimeType&) = default;
};

// The instant (Unix seconds) from which a local time type holds.
struct TzifTransition {
  std::int64_t unixTime = 0;
  std::uint8_t type = 0;  // index into TzifZone::types

  friend bool operator==(const TzifTransition&, const TzifTransition&) = default;
};

// A zone of the tz database as `zic` compiles it (the TZif format of RFC 8536): types[0] holds before the
// first transition, each transition switches to its type, and `footer` (a POSIX TZ string, possibly empty)
// gives the rule after the last one.
struct TzifZone {
  std::vector<TzifLocalTimeType> types;
  std::vector<TzifTransition> transitions;  // strictly ascending
  std::string footer;
};

// Reads a TZif file of version 1 to 4, taking the 64-bit data where the file has them. None for anything
// malformed: a bad magic, counts past the end, a type index or abbreviation out of range, transitions out
// of order, an offset beyond RFC 8536's -89999...93599 s, and files with leap-second records (the "right/"
// zones count in TAI-like seconds, not in the Unix time a Date holds).
std::optional<TzifZone> parseTzif(std::string_view bytes);

}  // namespace platform
