/*
 * Builds TZif files byte by byte from a struct of raw fields, so that a test can spoil a single
 * field before anything is encoded, and checks what parseTzif makes of them. berlinLike supplies
 * the well-formed base, and bytesOf lays it out through block, header and bigEndian as one or two
 * data blocks and a footer. The tests then compare the parsed types, transitions and footer, or
 * expect a refusal. The last test goes through readTzDatabaseZone instead and needs an installed
 * tz database.
 */
#include "platform/foundation/tzif.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "platform/foundation/tz_database.h"

namespace platform {
namespace {

// The fields of a TZif file as written, including ones a reader must check.
struct RawTzif {
  char version = '2';
  std::vector<std::int64_t> times;
  std::vector<std::uint8_t> typeIndices;
  std::vector<std::tuple<std::int32_t, std::uint8_t, std::uint8_t>> types;  // offset, daylight, abbreviation
  std::string chars;
  // Only a count: block makes up this many identical records.
  std::uint32_t leaps = 0;
  // Both enclosing newlines are stored here so that a case can leave one out; the parsed footer
  // comes without them.
  std::string footer = "\nCET-1CEST,M3.5.0,M10.5.0/3\n";
};

// Keeps the low `width` bytes, highest first, and drops the rest. At width 4 the 1893 time
// -2422054408 turns into 1872912888, which is later than the next transition, so a version 2 file
// parses only if the times of its first block are not held to be in order.
void bigEndian(std::string& out, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

// 4 bytes of magic, 1 of version, 15 reserved and six 4-byte counts make 44 bytes.
void header(std::string& out, char version, const std::vector<std::uint32_t>& counts) {
  out += "TZif";
  out += version;
  out += std::string(15, '\0');
  for (std::uint32_t count : counts) bigEndian(out, count, 4);
}

// Writes the data block with `timeSize`-byte times.
void block(std::string& out, const RawTzif& raw, int timeSize) {
  // The order of the counts is fixed by the format. The two leading zeros stand for the UT/local
  // and standard/wall indicators, of which none are written below.
  header(out, raw.version,
         {0, 0, raw.leaps, static_cast<std::uint32_t>(raw.times.size()),
          static_cast<std::uint32_t>(raw.types.size()), static_cast<std::uint32_t>(raw.chars.size())});
  for (std::int64_t t : raw.times) bigEndian(out, static_cast<std::uint64_t>(t), timeSize);
  for (std::uint8_t i : raw.typeIndices) out += static_cast<char>(i);
  for (const auto& [offset, daylight, abbreviation] : raw.types) {
    bigEndian(out, static_cast<std::uint32_t>(offset), 4);
    out += static_cast<char>(daylight);
    out += static_cast<char>(abbreviation);
  }
  out += raw.chars;
  for (std::uint32_t i = 0; i < raw.leaps; ++i) {
    bigEndian(out, 78796800, timeSize);  // 1972-07-01, the first leap second
    bigEndian(out, 1, 4);
  }
}

// A version 1 file ends after its 4-byte block; later versions repeat the data with 8-byte times
// and add the footer.
std::string bytesOf(const RawTzif& raw) {
  std::string out;
  block(out, raw, 4);
  if (raw.version == '\0') return out;
  block(out, raw, 8);
  return out + raw.footer;
}

// Central Europe in 2025: LMT before 1893, then CET, then CEST from the spring change.
RawTzif berlinLike() {
  RawTzif raw;
  raw.times = {-2422054408, 1743296400, 1761440400};
  raw.typeIndices = {1, 2, 1};
  raw.types = {{3208, 0, 0}, {3600, 0, 4}, {7200, 1, 8}};
  // The third number of each type is a byte position in this string: LMT at 0, CET at 4, CEST at
  // 8. The explicit length keeps all 13 bytes; without it the string would end at the first NUL.
  raw.chars = std::string("LMT\0CET\0CEST\0", 13);
  return raw;
}

TEST(Tzif, ReadsTypesTransitionsAndTheFooter) {
  const auto zone = parseTzif(bytesOf(berlinLike()));
  ASSERT_TRUE(zone);
  const std::vector<TzifLocalTimeType> types{
      {3208, false, "LMT"}, {3600, false, "CET"}, {7200, true, "CEST"}};
  EXPECT_EQ(zone->types, types);
  const std::vector<TzifTransition> transitions{{-2422054408, 1}, {1743296400, 2}, {1761440400, 1}};
  EXPECT_EQ(zone->transitions, transitions);
  EXPECT_EQ(zone->footer, "CET-1CEST,M3.5.0,M10.5.0/3");

  // Version 1 has only 32-bit times, which do not reach 1893.
  RawTzif versionOne = berlinLike();
  versionOne.version = '\0';
  // The time and its type index go together, since the header takes its transition count from the
  // times alone.
  versionOne.times.erase(versionOne.times.begin());
  versionOne.typeIndices.erase(versionOne.typeIndices.begin());
  const auto old = parseTzif(bytesOf(versionOne));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->transitions, std::vector(transitions.begin() + 1, transitions.end()));
  EXPECT_EQ(old->footer, "");
}

TEST(Tzif, RefusesMalformedFiles) {
  const std::pair<const char*, std::function<void(RawTzif&)>> cases[] = {
      {"transitions out of order", [](RawTzif& r) { std::swap(r.times[1], r.times[2]); }},
      {"a type index past the types", [](RawTzif& r) { r.typeIndices[0] = 3; }},
      {"an abbreviation index past the characters", [](RawTzif& r) { std::get<2>(r.types[2]) = 13; }},
      {"an abbreviation without its NUL", [](RawTzif& r) { r.chars.back() = 'X'; }},
      {"an offset beyond 26 hours", [](RawTzif& r) { std::get<0>(r.types[0]) = 100000; }},
      {"a daylight flag other than 0 or 1", [](RawTzif& r) { std::get<1>(r.types[2]) = 2; }},
      {"no types", [](RawTzif& r) { r.types.clear(), r.typeIndices.assign(3, 0); }},
      {"leap-second records", [](RawTzif& r) { r.leaps = 1; }},
      {"an unknown version", [](RawTzif& r) { r.version = '5'; }},
      {"a footer without its closing newline", [](RawTzif& r) { r.footer = "\nCET-1"; }},
  };
  for (const auto& [name, spoil] : cases) {
    // A fresh copy for each case, so one defect never hides behind another.
    RawTzif raw = berlinLike();
    spoil(raw);
    EXPECT_FALSE(parseTzif(bytesOf(raw))) << name;
  }
  const std::string good = bytesOf(berlinLike());
  EXPECT_FALSE(parseTzif("TZjf" + good.substr(4))) << "bad magic";
  // The good file has 220 bytes: a first block of 90, a second of 102 and a footer of 28. The cuts
  // leave nothing, a header one byte short, a first block broken off in its types, a second header
  // broken off at 110, and a second block broken off at 180 in its abbreviations.
  for (size_t cut : {size_t{0}, size_t{43}, size_t{60}, good.size() / 2, good.size() - 40}) {
    EXPECT_FALSE(parseTzif(good.substr(0, cut))) << "cut at " << cut;
  }
}

TEST(Tzif, ReadsTheSystemsZoneFiles) {
  const auto berlin = readTzDatabaseZone("Europe/Berlin");
  ASSERT_TRUE(berlin) << "no tz database in " << tzDatabaseDirectory();
  EXPECT_EQ(berlin->footer, "CET-1CEST,M3.5.0,M10.5.0/3");
  // Standard time came on 1893-04-01: from LMT (+00:53:28) to CET.
  ASSERT_FALSE(berlin->transitions.empty());
  const TzifTransition first = berlin->transitions.front();
  EXPECT_EQ(first.unixTime, -2422054408);
  EXPECT_EQ(berlin->types[first.type], (TzifLocalTimeType{3600, false, "CET"}));
  // Names that are not plain relative names inside the database are not even opened.
  for (const char* id :
       {"", "/etc/passwd", "../zoneinfo/UTC", "Europe//Berlin", "Europe/./Berlin", "tzdata.zi"}) {
    EXPECT_FALSE(readTzDatabaseZone(id)) << id;
  }
}

}  // namespace
}  // namespace platform
