#include "platform/foundation/url.h"

#include <curl/curl.h>

#include <filesystem>
#include <memory>

namespace platform {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

std::optional<std::string> urlPart(CURLU* handle, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, flags) != CURLUE_OK) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

bool hasControlOrSpace(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
  // The platform's parser refuses spaces and control characters outright; curl would quietly trim some of
  // them.
  if (text.empty() || hasControlOrSpace(text)) return std::nullopt;
  // Parsing needs none of curl's global set-up, which starts the TLS libraries (about 8 MB resident, measured
  // in widget-host); transfers set it up when they start.
  UrlHandle handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string copy(text);
  // Any scheme parses, as with the platform; which schemes may be fetched is the fetcher's decision.
  if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  URL url;
  auto whole = urlPart(handle.get(), CURLUPART_URL, 0);
  auto scheme = urlPart(handle.get(), CURLUPART_SCHEME, 0);
  auto path = urlPart(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
  if (!whole || !scheme || !path) return std::nullopt;
  url.text_ = *whole;
  url.scheme_ = *scheme;
  url.host_ = urlPart(handle.get(), CURLUPART_HOST, 0).value_or("");
  url.path_ = *path;
  return url;
}

URL URL::fileURLWithPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string full = ec ? path : absolute.string();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : full) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xf];
    }
  }
  URL url;
  url.text_ = "file://" + encoded;
  url.scheme_ = "file";
  url.path_ = full;
  return url;
}

}  // namespace platform
