#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The UTC offset function of a time zone over [fromUnix, toUnix): the offset at the start, then each change
// as (Unix time, new offset in seconds). Two zones with equal histories give equal wall times throughout.
struct ZoneOffsetHistory {
  int initialOffset = 0;
  std::vector<std::pair<double, int>> changes;

  friend auto operator<=>(const ZoneOffsetHistory&, const ZoneOffsetHistory&) = default;
};

ZoneOffsetHistory zoneOffsetHistory(const std::string& zoneId, double fromUnix, double toUnix);

}  // namespace testing_support
