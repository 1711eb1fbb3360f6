#include "platform/foundation/tzif.h"

#include <cstddef>

namespace platform {
namespace {

// The counts of one TZif header, in the order the file stores them.
struct Counts {
  std::uint32_t isUtc = 0, isStandard = 0, leaps = 0, times = 0, types = 0, chars = 0;
};

// Big-endian reads over the file's bytes; every read checks the bounds first.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool has(std::size_t count) const { return count <= bytes_.size() - pos_; }
  std::size_t position() const { return pos_; }
  void skip(std::size_t count) { pos_ += count; }
  std::string_view take(std::size_t count) {
    std::string_view out = bytes_.substr(pos_, count);
    pos_ += count;
    return out;
  }
  std::uint64_t unsignedBigEndian(std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[pos_ + i]);
    pos_ += width;
    return value;
  }
  // Two's complement, which C++20 defines for conversions from unsigned to signed.
  std::int64_t signedBigEndian(std::size_t width) {
    const std::uint64_t value = unsignedBigEndian(width);
    return width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(value))
                      : static_cast<std::int64_t>(value);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

constexpr std::size_t kHeaderSize = 44;

std::optional<std::pair<char, Counts>> readHeader(Reader& in) {
  if (!in.has(kHeaderSize) || in.take(4) != "TZif") return std::nullopt;
  const char version = in.take(1)[0];
  if (version != '\0' && (version < '2' || version > '4')) return std::nullopt;
  in.skip(15);
  Counts c;
  for (std::uint32_t* field : {&c.isUtc, &c.isStandard, &c.leaps, &c.times, &c.types, &c.chars}) {
    *field = static_cast<std::uint32_t>(in.unsignedBigEndian(4));
  }
  // RFC 8536 3.1: at least one type and one abbreviation byte; the indicator arrays are empty or full.
  if (c.types == 0 || c.types > 256 || c.chars == 0) return std::nullopt;
  if ((c.isUtc != 0 && c.isUtc != c.types) || (c.isStandard != 0 && c.isStandard != c.types))
    return std::nullopt;
  return std::make_pair(version, c);
}

// Bytes of one data block with `timeSize`-byte times.
std::uint64_t blockSize(const Counts& c, std::size_t timeSize) {
  return std::uint64_t{c.times} * (timeSize + 1) + std::uint64_t{c.types} * 6 + c.chars +
         std::uint64_t{c.leaps} * (timeSize + 4) + c.isStandard + c.isUtc;
}

std::optional<TzifZone> readBlock(Reader& in, const Counts& c, std::size_t timeSize) {
  if (!in.has(blockSize(c, timeSize))) return std::nullopt;
  if (c.leaps != 0) return std::nullopt;
  TzifZone zone;
  zone.transitions.resize(c.times);
  for (TzifTransition& t : zone.transitions) t.unixTime = in.signedBigEndian(timeSize);
  for (TzifTransition& t : zone.transitions) {
    const auto type = in.unsignedBigEndian(1);
    if (type >= c.types) return std::nullopt;
    t.type = static_cast<std::uint8_t>(type);
  }
  for (std::size_t i = 1; i < zone.transitions.size(); ++i) {
    if (zone.transitions[i].unixTime <= zone.transitions[i - 1].unixTime) return std::nullopt;
  }
  std::vector<std::uint8_t> abbreviationIndex;
  for (std::uint32_t i = 0; i < c.types; ++i) {
    const std::int64_t offset = in.signedBigEndian(4);
    const auto isDaylight = in.unsignedBigEndian(1);
    abbreviationIndex.push_back(static_cast<std::uint8_t>(in.unsignedBigEndian(1)));
    if (offset < -89999 || offset > 93599 || isDaylight > 1) return std::nullopt;
    zone.types.push_back({static_cast<std::int32_t>(offset), isDaylight == 1, {}});
  }
  const std::string_view chars = in.take(c.chars);
  for (std::uint32_t i = 0; i < c.types; ++i) {
    const std::size_t start = abbreviationIndex[i];
    const std::size_t end = chars.find('\0', start);
    if (start >= chars.size() || end == std::string_view::npos) return std::nullopt;
    zone.types[i].abbreviation = std::string(chars.substr(start, end - start));
  }
  // The standard/wall and UT/local indicators only matter to a POSIX TZ string without rules; zic never
  // writes one in a footer.
  in.skip(c.isStandard + c.isUtc);
  return zone;
}

}  // namespace

std::optional<TzifZone> parseTzif(std::string_view bytes) {
  Reader in(bytes);
  const auto first = readHeader(in);
  if (!first) return std::nullopt;
  const auto [version, counts] = *first;
  if (version == '\0') return readBlock(in, counts, 4);
  // Version 2 and later repeat the data with 64-bit times after the 32-bit block, then add the footer.
  if (!in.has(blockSize(counts, 4))) return std::nullopt;
  in.skip(blockSize(counts, 4));
  const auto second = readHeader(in);
  if (!second || second->first != version) return std::nullopt;
  auto zone = readBlock(in, second->second, 8);
  if (!zone) return std::nullopt;
  // "\n" footer "\n"; a file cut before its footer still has its transitions.
  if (in.has(1) && in.take(1) == "\n") {
    const std::string_view rest = in.take(bytes.size() - in.position());
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    zone->footer = std::string(rest.substr(0, end));
  }
  return zone;
}

}  // namespace platform
