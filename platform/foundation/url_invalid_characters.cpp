#include "platform/foundation/url_invalid_characters.h"

#include <array>
#include <cstdint>

#include "platform/foundation/hex.h"

namespace platform {
namespace {

// Which rules are documented and which inferred:
// - Documented (Foundation's `URL(string:)` and `URL(string:encodingInvalidCharacters:)`, iOS 17): apps
//   linked on or after iOS 17 parse by RFC 3986, as `URLComponents` does, and "URL automatically percent- and
//   IDNA-encodes invalid characters"; `encodingInvalidCharacters` defaults to true.
// - Inferred from the open-source Foundation's parser (swift-foundation, which that release ships): the text
//   is first split at its delimiters only; a component that is valid stays as written, and an invalid one is
//   percent-encoded whole, its "%" included (so "a b%20c" becomes "a%20b%2520c"); the allowed characters of
//   each component are RFC 3986's grammar; the scheme and the port are never encoded, so a bad one refuses
//   the text; "@" ends the user information at its last occurrence.
// - Our departure: an invalid host name is refused here instead of IDNA-encoded (no attachment from a
//   non-ASCII host name).

// The components whose allowed characters differ, as bits.
enum Component : std::uint8_t {
  kUserInfo = 1 << 0,
  kHost = 1 << 1,
  kPath = 1 << 2,
  kPathFirstSegment = 1 << 3,
  kQueryOrFragment = 1 << 4,
};

// RFC 3986: unreserved = ALPHA DIGIT "-._~"; sub-delims = "!$&'()*+,;="; pchar = unreserved sub-delims ":"
// "@"; userinfo = unreserved sub-delims ":"; reg-name = unreserved sub-delims; path = pchar "/" (the first
// segment of a path without a leading "/" takes no ":"); query = fragment = pchar "/" "?". A "%" is allowed
// only before two hex digits, which validation checks apart.
constexpr std::array<std::uint8_t, 128> allowedTable() {
  std::array<std::uint8_t, 128> table{};
  constexpr std::uint8_t kAll = kUserInfo | kHost | kPath | kPathFirstSegment | kQueryOrFragment;
  for (int c = 0; c < 128; ++c) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || c == '-' || c == '.' || c == '_' || c == '~') table[c] = kAll;
  }
  for (char c : std::string_view("!$&'()*+,;=")) table[static_cast<unsigned char>(c)] = kAll;
  table[':'] = kUserInfo | kPath | kQueryOrFragment;
  table['@'] = kPath | kPathFirstSegment | kQueryOrFragment;
  table['/'] = kPath | kPathFirstSegment | kQueryOrFragment;
  table['?'] = kQueryOrFragment;
  return table;
}
constexpr std::array<std::uint8_t, 128> kAllowed = allowedTable();

bool allowed(unsigned char c, Component component) { return c < 128 && (kAllowed[c] & component) != 0; }

bool isValid(std::string_view text, Component component) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size() || !hexDigitValue(text[i + 1]) || !hexDigitValue(text[i + 2])) return false;
      i += 2;
    } else if (!allowed(c, component)) {
      return false;
    }
  }
  return true;
}

std::string encoded(std::string_view text, Component component) {
  std::string out;
  for (unsigned char c : text) {
    if (allowed(c, component)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      appendHexByte(out, c, HexLetters::upper);
    }
  }
  return out;
}

std::string kept(std::string_view text, Component component) {
  return isValid(text, component) ? std::string(text) : encoded(text, component);
}

// A path: its first segment by its own rule when the path does not start with "/".
std::string keptPath(std::string_view path) {
  if (isValid(path, kPath) &&
      (path.starts_with('/') || isValid(path.substr(0, path.find('/')), kPathFirstSegment)))
    return std::string(path);
  if (path.empty() || path.starts_with('/')) return encoded(path, kPath);
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return encoded(path, kPathFirstSegment);
  return encoded(path.substr(0, slash), kPathFirstSegment) + encoded(path.substr(slash), kPath);
}

bool isScheme(std::string_view scheme) {
  if (scheme.empty() || !((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z')))
    return false;
  for (unsigned char c : scheme) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The authority "user:password@host:port" with each part kept or encoded; none for a bad host or port.
std::optional<std::string> keptAuthority(std::string_view authority) {
  std::string out;
  std::string_view hostAndPort = authority;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    out += kept(userInfo.substr(0, colon), kUserInfo);
    if (colon != std::string_view::npos) out += ":" + kept(userInfo.substr(colon + 1), kUserInfo);
    out += '@';
    hostAndPort = authority.substr(at + 1);
  }
  std::string_view host = hostAndPort, port;
  if (hostAndPort.starts_with('[')) {
    // An IP literal is left to the RFC 3986 parser that reads the result.
    const std::size_t close = hostAndPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = hostAndPort.substr(0, close + 1);
    const std::string_view rest = hostAndPort.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t colon = hostAndPort.find(':'); colon != std::string_view::npos) {
    host = hostAndPort.substr(0, colon);
    port = hostAndPort.substr(colon + 1);
  }
  if (!host.starts_with('[') && !isValid(host, kHost)) return std::nullopt;
  for (unsigned char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  out += host;
  if (!port.empty()) out += ":" + std::string(port);
  return out;
}

}  // namespace

std::optional<std::string> encodingInvalidURLCharacters(std::string_view text) {
  // The scheme: up to the first ":", unless a "/", "?", "#", "[", "]" or "@" comes first.
  const std::size_t schemeEnd = text.find_first_of(":/?#[]@");
  if (schemeEnd == std::string_view::npos || text[schemeEnd] != ':') return std::nullopt;
  const std::string_view scheme = text.substr(0, schemeEnd);
  if (!isScheme(scheme)) return std::nullopt;
  std::string out = std::string(scheme) + ":";
  std::string_view rest = text.substr(schemeEnd + 1);

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    auto authority = keptAuthority(rest.substr(0, authorityEnd));
    if (!authority) return std::nullopt;
    out += "//" + *authority;
    rest.remove_prefix(authorityEnd);
  }
  const std::size_t pathEnd = std::min(rest.find_first_of("?#"), rest.size());
  out += keptPath(rest.substr(0, pathEnd));
  rest.remove_prefix(pathEnd);
  if (rest.starts_with('?')) {
    const std::size_t queryEnd = std::min(rest.find('#'), rest.size());
    out += "?" + kept(rest.substr(1, queryEnd - 1), kQueryOrFragment);
    rest.remove_prefix(queryEnd);
  }
  if (rest.starts_with('#')) out += "#" + kept(rest.substr(1), kQueryOrFragment);
  return out;
}

}  // namespace platform
