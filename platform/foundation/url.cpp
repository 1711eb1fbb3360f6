#include "platform/foundation/url.h"

#include <uriparser/Uri.h>

#include <charconv>
#include <filesystem>

#include "platform/foundation/hex.h"
#include "platform/foundation/url_invalid_characters.h"

namespace platform {
namespace {

std::string_view rangeText(const UriTextRangeA& range) {
  if (!range.first || !range.afterLast) return {};
  return {range.first, static_cast<std::size_t>(range.afterLast - range.first)};
}

bool hasControlOrSpace(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Frees the parser's lists when parsing is done, whichever way it ends.
struct ParsedUri {
  UriUriA uri{};
  ~ParsedUri() { uriFreeUriMembersA(&uri); }
};

// The path as one string: "/" before each segment when the URL has an authority or an absolute path.
std::string joinedPath(const UriUriA& uri, bool hasAuthority) {
  std::string path;
  bool first = true;
  for (const UriPathSegmentA* segment = uri.pathHead; segment; segment = segment->next) {
    if (!first || hasAuthority || uri.absolutePath) path += '/';
    path += rangeText(segment->text);
    first = false;
  }
  return path;
}

std::string percentDecoded(std::string text) {
  // Decodes in place and returns the new end; "+" stays a plus and line breaks stay as written.
  const char* end = uriUnescapeInPlaceExA(text.data(), URI_FALSE, URI_BR_DONT_TOUCH);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
  // The platform's parser refuses spaces and control characters outright.
  if (text.empty() || hasControlOrSpace(text)) return std::nullopt;
  // An RFC 3986 parser with no network stack behind it: parsing a deep link or a cover's address must not
  // load the transfer libraries (libcurl and its TLS stack), which only a transfer needs.
  ParsedUri parsed;
  const char* errorAt = nullptr;
  if (uriParseSingleUriExA(&parsed.uri, text.data(), text.data() + text.size(), &errorAt) != URI_SUCCESS) {
    return std::nullopt;
  }
  UriUriA& uri = parsed.uri;
  // Only absolute URLs; any scheme parses, as with the platform: which schemes may be fetched is the
  // fetcher's decision.
  if (rangeText(uri.scheme).empty()) return std::nullopt;
  if (uriNormalizeSyntaxA(&uri) != URI_SUCCESS) return std::nullopt;

  const bool hasAuthority = uri.hostText.first != nullptr;
  const bool isFile = rangeText(uri.scheme) == "file";
  std::string host(rangeText(uri.hostText));
  // "https://" and "https://:80/" name no server.
  if (hasAuthority && host.empty() && !isFile) return std::nullopt;
  if (uri.hostData.ip6 || rangeText(uri.hostData.ipFuture).size() > 0) host = "[" + host + "]";
  if (const std::string_view port = rangeText(uri.portText); !port.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc{} || end != port.data() + port.size() || value > 65535) return std::nullopt;
  }

  int length = 0;
  if (uriToStringCharsRequiredA(&uri, &length) != URI_SUCCESS) return std::nullopt;
  std::string whole(static_cast<std::size_t>(length) + 1, '\0');
  if (uriToStringA(whole.data(), &uri, length + 1, nullptr) != URI_SUCCESS) return std::nullopt;
  whole.resize(static_cast<std::size_t>(length));

  URL url;
  url.text_ = std::move(whole);
  url.scheme_ = std::string(rangeText(uri.scheme));
  url.host_ = std::move(host);
  url.path_ = percentDecoded(joinedPath(uri, hasAuthority));
  return url;
}

std::optional<URL> URL::fromStringEncodingInvalidCharacters(std::string_view text) {
  const std::optional<std::string> encoded = encodingInvalidURLCharacters(text);
  if (!encoded) return std::nullopt;
  return fromString(*encoded);
}

URL URL::fileURLWithPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string full = ec ? path : absolute.string();
  std::string encoded;
  for (unsigned char c : full) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      appendHexByte(encoded, c, HexLetters::upper);
    }
  }
  URL url;
  url.text_ = "file://" + encoded;
  url.scheme_ = "file";
  url.path_ = full;
  return url;
}

}  // namespace platform
