#include "tests/support/zone_offsets.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <memory>

#include "platform/foundation/icu_time_zone.h"

namespace testing_support {

ZoneOffsetHistory zoneOffsetHistory(const std::string& zoneId, double fromUnix, double toUnix) {
  // The zone as calendars see it: the system's tz database first.
  const std::unique_ptr<icu::TimeZone> zone = platform::makeIcuTimeZone(zoneId);
  ZoneOffsetHistory history;
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(fromUnix * 1000.0, false, raw, dst, status);
  history.initialOffset = (raw + dst) / 1000;
  auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get());
  if (basic == nullptr) return history;
  icu::TimeZoneTransition transition;
  double at = fromUnix * 1000.0;
  while (basic->getNextTransition(at, false, transition) && transition.getTime() < toUnix * 1000.0) {
    at = transition.getTime();
    const icu::TimeZoneRule* to = transition.getTo();
    const int offset = (to->getRawOffset() + to->getDSTSavings()) / 1000;
    // A change between standard and daylight time that leaves the clock as it is changes no wall time.
    const int before = history.changes.empty() ? history.initialOffset : history.changes.back().second;
    if (offset != before) history.changes.emplace_back(at / 1000.0, offset);
  }
  return history;
}

}  // namespace testing_support
