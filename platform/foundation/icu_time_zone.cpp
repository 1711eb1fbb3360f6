#include "platform/foundation/icu_time_zone.h"

#include <unicode/basictz.h>
#include <unicode/rbtz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>

#include <list>
#include <map>
#include <mutex>

#include "platform/foundation/icu_zone_rules.h"
#include "platform/foundation/posix_time_zone.h"
#include "platform/foundation/tz_database.h"

namespace platform {
namespace {

// A copy of a zone that shares its rules. RuleBasedTimeZone's copy constructor rebuilds the whole transition
// table (a million instructions for Europe/Berlin, measured with callgrind), and every Calendar and
// DateFormatter adopts a copy of its zone; this copy costs one allocation. It derives from RuleBasedTimeZone
// because ICU's Calendar applies its skipped and repeated wall time options only to the zone classes it
// knows by type; every virtual function forwards to the shared, completed zone, which nothing changes.
class SharedRulesTimeZone final : public icu::RuleBasedTimeZone {
 public:
  explicit SharedRulesTimeZone(std::shared_ptr<const icu::RuleBasedTimeZone> rules)
      : icu::RuleBasedTimeZone(idOf(*rules), new icu::InitialTimeZoneRule(icu::UnicodeString(), 0, 0)),
        rules_(std::move(rules)) {}

  bool operator==(const icu::TimeZone& that) const override {
    const auto* other = dynamic_cast<const SharedRulesTimeZone*>(&that);
    // Same id and same rules. The base's equality would compare the placeholder rule given to it.
    return other != nullptr && idOf(*this) == idOf(*other) && rules_->operator==(*other->rules_);
  }
  bool operator!=(const icu::TimeZone& that) const override { return !operator==(that); }
  SharedRulesTimeZone* clone() const override { return new SharedRulesTimeZone(*this); }

  int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                    UErrorCode& status) const override {
    return rules_->getOffset(era, year, month, day, dayOfWeek, millis, status);
  }
  int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                    int32_t monthLength, UErrorCode& status) const override {
    return rules_->getOffset(era, year, month, day, dayOfWeek, millis, monthLength, status);
  }
  void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                 UErrorCode& status) const override {
    rules_->getOffset(date, local, rawOffset, dstOffset, status);
  }
  void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                          UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset, int32_t& dstOffset,
                          UErrorCode& status) const override {
    rules_->getOffsetFromLocal(date, nonExistingTimeOpt, duplicatedTimeOpt, rawOffset, dstOffset, status);
  }
  void setRawOffset(int32_t) override {}  // as RuleBasedTimeZone: not supported
  int32_t getRawOffset() const override { return rules_->getRawOffset(); }
  UBool useDaylightTime() const override { return rules_->useDaylightTime(); }
  UBool inDaylightTime(UDate date, UErrorCode& status) const override {
    return rules_->inDaylightTime(date, status);
  }
  UBool hasSameRules(const icu::TimeZone& other) const override {
    const auto* shared = dynamic_cast<const SharedRulesTimeZone*>(&other);
    return rules_->hasSameRules(shared != nullptr ? *shared->rules_ : other);
  }
  UBool getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
    return rules_->getNextTransition(base, inclusive, result);
  }
  UBool getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override {
    return rules_->getPreviousTransition(base, inclusive, result);
  }
  int32_t countTransitionRules(UErrorCode& status) const override {
    return rules_->countTransitionRules(status);
  }
  void getTimeZoneRules(const icu::InitialTimeZoneRule*& initial, const icu::TimeZoneRule* rules[],
                        int32_t& count, UErrorCode& status) const override {
    rules_->getTimeZoneRules(initial, rules, count, status);
  }

 private:
  static icu::UnicodeString idOf(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id;
  }

  std::shared_ptr<const icu::RuleBasedTimeZone> rules_;
};

// A zone built from the system's rules (or a POSIX string), else ICU's own zone for the id.
struct ResolvedZone {
  std::shared_ptr<const icu::RuleBasedTimeZone> rules;
  std::shared_ptr<const icu::TimeZone> icuZone;
  TimeZoneSource source = TimeZoneSource::unknown;

  std::shared_ptr<const icu::TimeZone> zone() const {
    return rules ? std::shared_ptr<const icu::TimeZone>(rules) : icuZone;
  }
};

std::unique_ptr<icu::RuleBasedTimeZone> fromTzDatabase(const std::string& name, const std::string& id) {
  const auto file = readTzDatabaseZone(name);
  return file ? icuTimeZoneFromTzif(id, *file) : nullptr;
}

// ICU's canonical spelling of an id it knows ("US/Eastern" -> "America/New_York"); empty for none.
std::string icuCanonicalId(const std::string& id) {
  icu::UnicodeString canonical;
  UBool isSystemId = false;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, isSystemId, status);
  std::string out;
  if (U_SUCCESS(status) && isSystemId) canonical.toUTF8String(out);
  return out;
}

ResolvedZone resolve(const std::string& id) {
  // The system's file of that name; a name it lacks (a link some distribution left out) by ICU's
  // canonical name for it. Only then ICU's own rules, then a POSIX rule string.
  if (auto zone = fromTzDatabase(id, id)) return {std::move(zone), nullptr, TimeZoneSource::tzDatabase};
  const std::string canonical = icuCanonicalId(id);
  if (!canonical.empty() && canonical != id) {
    if (auto zone = fromTzDatabase(canonical, id))
      return {std::move(zone), nullptr, TimeZoneSource::tzDatabase};
  }
  std::shared_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  if (*icuZone != icu::TimeZone::getUnknown()) return {nullptr, std::move(icuZone), TimeZoneSource::icu};
  if (const auto posix = parsePosixTimeZone(id)) {
    if (auto zone = icuTimeZoneFromPosix(id, *posix))
      return {std::move(zone), nullptr, TimeZoneSource::posixRule};
  }
  return {nullptr, std::move(icuZone), TimeZoneSource::unknown};
}

// Zones are read and built once and then shared: calendars and formatters take copies. The ids come from
// clients of the render service, so the cache is bounded: the most recently used zones (every zone of the
// system's database fits), none whose id is longer than any real zone or rule needs, and never an id that
// names no zone, which costs little to refuse again.
constexpr std::size_t kCachedZones = 640;
constexpr std::size_t kLongestCachedId = 128;

class ZoneCache {
 public:
  ResolvedZone get(const std::string& id) {
    std::pair<std::string, std::string> key{tzDatabaseDirectory(), id};
    {
      std::lock_guard lock(mutex_);
      if (auto found = index_.find(key); found != index_.end()) {
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->second;
      }
    }
    // Built outside the lock: reading and building a zone takes a while, and two threads building the
    // same one at once only waste a little work.
    ResolvedZone zone = resolve(id);
    if (zone.source == TimeZoneSource::unknown || id.size() > kLongestCachedId) return zone;
    std::lock_guard lock(mutex_);
    if (index_.count(key) == 0) {
      entries_.emplace_front(key, zone);
      index_.emplace(std::move(key), entries_.begin());
      if (entries_.size() > kCachedZones) {
        index_.erase(entries_.back().first);
        entries_.pop_back();
      }
    }
    return zone;
  }

 private:
  using Entry = std::pair<std::pair<std::string, std::string>, ResolvedZone>;
  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::map<std::pair<std::string, std::string>, std::list<Entry>::iterator> index_;
};

ResolvedZone resolved(const std::string& id) {
  static ZoneCache* cache = new ZoneCache();  // lives as long as the process: zones are used at exit
  return cache->get(id);
}

}  // namespace

std::unique_ptr<icu::TimeZone> makeIcuTimeZone(const std::string& id) {
  const ResolvedZone zone = resolved(id);
  if (zone.rules) return std::make_unique<SharedRulesTimeZone>(zone.rules);
  return std::unique_ptr<icu::TimeZone>(zone.icuZone->clone());
}

TimeZoneSource timeZoneSource(const std::string& id) { return resolved(id).source; }

std::shared_ptr<const icu::TimeZone> sharedIcuTimeZone(const std::string& id) { return resolved(id).zone(); }

}  // namespace platform
