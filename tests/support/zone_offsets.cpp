#include "tests/support/zone_offsets.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <memory>

namespace testing_support {

ZoneOffsetHistory zoneOffsetHistory(const std::string& zoneId, double fromUnix, double toUnix) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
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
    history.changes.emplace_back(at / 1000.0, (to->getRawOffset() + to->getDSTSavings()) / 1000);
  }
  return history;
}

}  // namespace testing_support
