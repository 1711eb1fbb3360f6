#include "platform/foundation/time_zone.h"

#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/icu_time_zone.h"
#include "platform/foundation/posix_time_zone.h"
#include "platform/foundation/tz_database.h"

namespace platform {
namespace {

std::vector<std::string> icuCanonicalZoneIds() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> ids(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL, nullptr, nullptr, status));
  std::vector<std::string> out;
  if (U_FAILURE(status) || !ids) return out;
  while (const icu::UnicodeString* id = ids->snext(status)) {
    std::string utf8;
    id->toUTF8String(utf8);
    out.push_back(std::move(utf8));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ICU's id of a fixed offset: "GMT-05:00", "GMT+05:45", "GMT-00:44:30".
std::string fixedOffsetId(int seconds) { return seconds == 0 ? "UTC" : "GMT" + utcOffsetText(seconds); }

}  // namespace

bool isKnownTimeZone(const std::string& id) {
  return !id.empty() && timeZoneSource(id) != TimeZoneSource::unknown;
}

std::vector<std::string> knownTimeZoneIds() {
  std::vector<std::string> ids = tzDatabaseZoneIds();
  return ids.empty() ? icuCanonicalZoneIds() : ids;
}

std::string utcOffsetText(int seconds) {
  const int magnitude = std::abs(seconds);
  char text[16];
  if (magnitude % 60 == 0) {
    std::snprintf(text, sizeof text, "%c%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
  } else {
    std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60, magnitude % 60);
  }
  return text;
}

int timeZoneOffsetSeconds(const std::string& id, Date date) {
  int32_t raw = 0;
  int32_t savings = 0;
  UErrorCode status = U_ZERO_ERROR;
  sharedIcuTimeZone(id)->getOffset(toIcuDate(date), false, raw, savings, status);
  return U_SUCCESS(status) ? (raw + savings) / 1000 : 0;
}

std::optional<std::string> timeZoneIdFromTZ(std::string_view value) {
  if (value.starts_with(':')) value.remove_prefix(1);
  const std::string text(value);
  if (text.empty()) return std::nullopt;
  // The zone is read and built here once and kept for every later use.
  const auto inDatabase = [](const std::string& id) {
    return timeZoneSource(id) == TimeZoneSource::tzDatabase;
  };
  if (text.starts_with('/')) {
    const auto id = tzDatabaseIdForPath(text);
    if (id && inDatabase(*id)) return id;
    return std::nullopt;
  }
  if (inDatabase(text)) return text;
  const auto posix = parsePosixTimeZone(text);
  if (posix && !posix->daylight) return fixedOffsetId(posix->standardOffset);
  // A rule with summer time, or a name that ICU may know without a database.
  return isKnownTimeZone(text) ? std::optional(text) : std::nullopt;
}

std::string hostTimeZoneId() {
  const auto id = tzDatabaseIdForPath("/etc/localtime");
  if (id && timeZoneSource(*id) == TimeZoneSource::tzDatabase) return *id;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString icuId;
  zone->getID(icuId);
  std::string out;
  icuId.toUTF8String(out);
  return out;
}

std::string timeZoneRulesDescription() {
  UErrorCode status = U_ZERO_ERROR;
  const std::string icu =
      std::string("ICU ") + U_ICU_VERSION + " (tz " + icu::TimeZone::getTZDataVersion(status) + ")";
  const std::string directory = tzDatabaseDirectory();
  if (!readTzDatabaseZone("UTC") && tzDatabaseZoneIds().empty())
    return icu + ": no tz database in " + directory;
  std::string version = tzDatabaseVersion();
  if (version.empty()) version = "of unknown version";
  return "tz database " + version + " (" + directory + "); " + icu + " only for ids the database lacks";
}

}  // namespace platform
