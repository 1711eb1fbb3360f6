#include "platform/http_server/request_framing.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/foundation/hex.h"

namespace platform::http_server {
namespace {

Failure<FramingRefusal> refuse(std::string message, int status = 400) {
  return Failure{FramingRefusal{status, std::move(message)}};
}

// RFC 9110 5.6.2: tchar.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x | 0x20 : x) == (y >= 'A' && y <= 'Z' ? y | 0x20 : y);
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// RFC 9110 5.5: field-vchar, SP and HTAB; no NUL, no other control and no DEL.
bool isFieldValue(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

// uri-host [":" port] (RFC 3986): no space, no slash, no user information.
bool isHostValue(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~%!$&'()*+,;=:[]").find(c) != std::string_view::npos;
  });
}

// The request target's path: visible ASCII only; "%00" would end the path as the library decodes it, so
// "/healthz%00zzz" would be answered as "/healthz".
Result<void, FramingRefusal> checkTarget(std::string_view target) {
  const bool visible = std::all_of(target.begin(), target.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f;
  });
  if (target.empty() || !visible) return refuse("the request target is not visible ASCII");
  const std::string_view path = target.substr(0, target.find('?'));
  for (std::size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1)) {
    if (path.substr(at, 3) == "%00") return refuse("the path holds an encoded NUL");
  }
  return {};
}

// A field line of a head or trailer: name, colon, value; never folded, never a space before the colon.
struct FieldLine {
  std::string_view name;
  std::string_view value;
};

Result<FieldLine, FramingRefusal> fieldLine(std::string_view line) {
  if (line.front() == ' ' || line.front() == '\t') return refuse("a field line is folded (obs-fold)");
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return refuse("a field line has no colon");
  const std::string_view name = line.substr(0, colon);
  if (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
    return refuse("a field name is followed by whitespace before its colon");
  if (!isToken(name)) return refuse("a field name is not a token");
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (!isFieldValue(value)) return refuse("a field value holds a control character");
  return FieldLine{name, value};
}

// The undecoded path of a target, for the route's cap.
std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace

RequestFraming::RequestFraming(BodyCap bodyCap) : bodyCap_(std::move(bodyCap)) {}

Result<void, FramingRefusal> RequestFraming::read(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    if (state_ == State::body || state_ == State::chunkData) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      out.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      remaining_ -= take;
      if (remaining_ == 0) state_ = state_ == State::body ? State::head : State::chunkEnd;
      continue;
    }
    // Line by line: CRLF ends a line; a CR before anything else, or an LF after anything else, is refused.
    const char c = bytes.front();
    bytes.remove_prefix(1);
    if (lastWasCr_) {
      lastWasCr_ = false;
      if (c != '\n') return refuse("a line holds a bare CR");
      if (auto ended = endOfLine(out); !ended) return ended;
      continue;
    }
    if (c == '\r') {
      lastWasCr_ = true;
      continue;
    }
    if (c == '\n') return refuse("a line ends with a bare LF");
    line_.push_back(c);
    const bool inHead = state_ == State::head || state_ == State::trailer;
    if (inHead && head_.size() + line_.size() > kMaxHeadBytes)
      return refuse("the head is longer than " + std::to_string(kMaxHeadBytes) + " bytes", 431);
    if (!inHead && line_.size() > kMaxChunkLineBytes)
      return refuse("a chunk line is longer than " + std::to_string(kMaxChunkLineBytes) + " bytes");
  }
  return {};
}

Result<void, FramingRefusal> RequestFraming::endOfLine(std::string& out) {
  std::string line = std::exchange(line_, {});
  switch (state_) {
    case State::head:
      // RFC 9112 2.2: empty lines before a request line are ignored (some clients send one after a body).
      if (line.empty() && head_.empty()) return {};
      if (line.empty()) return endOfHead(out);
      if (!head_.empty()) {
        if (auto field = fieldLine(line); !field) return Failure{field.error()};
      }
      head_ += line + "\r\n";
      return {};
    case State::chunkLine: {
      line_ = std::move(line);
      auto parsed = chunkLine();
      out += line_ + "\r\n";
      line_.clear();
      return parsed;
    }
    case State::chunkEnd:
      if (!line.empty()) return refuse("a chunk is not followed by CRLF");
      out += "\r\n";
      state_ = State::chunkLine;
      return {};
    case State::trailer:
      if (line.empty()) {
        out += head_ + "\r\n";
        head_.clear();
        state_ = State::head;
        return {};
      }
      if (auto field = fieldLine(line); !field) return Failure{field.error()};
      head_ += line + "\r\n";
      return {};
    case State::body:
    case State::chunkData:
      break;
  }
  return {};
}

Result<void, FramingRefusal> RequestFraming::endOfHead(std::string& out) {
  const std::string_view head = head_;
  const std::string_view requestLine = head.substr(0, head.find("\r\n"));
  // method SP request-target SP HTTP-version, one space each.
  const std::size_t first = requestLine.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : requestLine.find(' ', first + 1);
  if (second == std::string_view::npos || requestLine.find(' ', second + 1) != std::string_view::npos)
    return refuse("the request line is not a method, a target and a version");
  const std::string_view method = requestLine.substr(0, first);
  const std::string_view target = requestLine.substr(first + 1, second - first - 1);
  const std::string_view version = requestLine.substr(second + 1);
  if (!isToken(method)) return refuse("the method is not a token");
  if (auto checked = checkTarget(target); !checked) return Failure{checked.error()};
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    const bool wellFormed = version.size() == 8 && version.starts_with("HTTP/") && version[6] == '.' &&
                            version[5] >= '0' && version[5] <= '9' && version[7] >= '0' && version[7] <= '9';
    return wellFormed ? refuse("only HTTP/1.0 and HTTP/1.1 are served", 505)
                      : refuse("the request line has no HTTP version");
  }

  int hosts = 0;
  int lengths = 0;
  int codings = 0;
  std::uint64_t length = 0;
  std::string_view fields = head.substr(requestLine.size() + 2);
  while (!fields.empty()) {
    const std::size_t end = fields.find("\r\n");
    auto field = fieldLine(fields.substr(0, end));
    fields.remove_prefix(end + 2);
    if (!field) return Failure{field.error()};
    const auto [name, value] = *field;
    if (equalsIgnoringCase(name, "Host")) {
      ++hosts;
      if (!isHostValue(value)) return refuse("the Host is not a host and port");
    } else if (equalsIgnoringCase(name, "Content-Length")) {
      ++lengths;
      // Digits only, and few enough to count in 64 bits: no sign, no list of equal values.
      if (value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refuse("the Content-Length is not a length");
      length = std::stoull(std::string(value));
    } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
      ++codings;
      if (!equalsIgnoringCase(value, "chunked")) return refuse("the only transfer coding taken is chunked");
    }
  }
  // RFC 9112 3.2: Host exactly once in HTTP/1.1, at most once in HTTP/1.0.
  if (hosts > 1) return refuse("the request has more than one Host");
  if (hosts == 0 && version == "HTTP/1.1") return refuse("the request has no Host");
  if (lengths > 1) return refuse("the request has more than one Content-Length");
  if (codings > 1) return refuse("the request has more than one Transfer-Encoding");
  if (lengths > 0 && codings > 0)
    return refuse("the request has both a Content-Length and a Transfer-Encoding");
  // RFC 9112 6.1: an HTTP/1.0 message with a transfer coding has faulty framing.
  if (codings > 0 && version == "HTTP/1.0") return refuse("an HTTP/1.0 request has a Transfer-Encoding");

  out += head_ + "\r\n";
  head_.clear();
  if (codings > 0) {
    bodyCapBytes_ = bodyCap_ ? bodyCap_(method, pathOf(target)) : 0;
    chunkedBytes_ = 0;
    state_ = State::chunkLine;
  } else if (length > 0) {
    remaining_ = length;
    state_ = State::body;
  }
  return {};
}

// chunk-size *( BWS ";" BWS ext-name [ BWS "=" BWS ext-value ] ), ext-value a token or a quoted string
// (RFC 9112 7.1.1); `line_` holds it.
Result<void, FramingRefusal> RequestFraming::chunkLine() {
  std::string_view rest = line_;
  std::uint64_t size = 0;
  std::size_t digits = 0;
  while (!rest.empty()) {
    const auto digit = hexDigitValue(rest.front());
    if (!digit) break;
    size = size * 16 + *digit;
    rest.remove_prefix(1);
    // Past the cap, the chunk is refused at once whatever its bytes would be (and before the size overflows).
    if (size > bodyCapBytes_ || chunkedBytes_ + size > bodyCapBytes_)
      return refuse("the body is larger than " + std::to_string(bodyCapBytes_) + " bytes", 413);
    ++digits;
  }
  if (digits == 0) return refuse("a chunk line has no size");
  const auto skipSpace = [&rest] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  const auto takeToken = [&rest] {
    std::size_t n = 0;
    while (n < rest.size() && isTokenChar(rest[n])) ++n;
    rest.remove_prefix(n);
    return n > 0;
  };
  for (;;) {
    skipSpace();
    if (rest.empty()) break;
    if (rest.front() != ';') return refuse("a chunk line holds more than a size and extensions");
    rest.remove_prefix(1);
    skipSpace();
    if (!takeToken()) return refuse("a chunk extension has no name");
    skipSpace();
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    skipSpace();
    if (!rest.empty() && rest.front() == '"') {
      rest.remove_prefix(1);
      bool closed = false;
      while (!rest.empty() && !closed) {
        const auto byte = static_cast<unsigned char>(rest.front());
        if (byte == '\\' && rest.size() > 1) {
          rest.remove_prefix(2);
          continue;
        }
        if (byte < 0x20 && byte != '\t') return refuse("a chunk extension's quoted value holds a control");
        closed = byte == '"';
        rest.remove_prefix(1);
      }
      // A quoted string runs to its quote on this line: a CRLF inside it ends the line first.
      if (!closed) return refuse("a chunk extension's quoted value is not closed on its line");
    } else if (!takeToken()) {
      return refuse("a chunk extension has no value after its =");
    }
  }
  chunkedBytes_ += size;
  if (size == 0) {
    state_ = State::trailer;
  } else {
    remaining_ = size;
    state_ = State::chunkData;
  }
  return {};
}

}  // namespace platform::http_server
