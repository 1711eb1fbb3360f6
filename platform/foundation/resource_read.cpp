#include "platform/foundation/resource_read.h"

#include <cmath>
#include <memory>

#include "platform/foundation/curl_global.h"
#include "platform/foundation/file_read.h"

namespace platform {
namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kTooLarge = "resource exceeds the byte limit";

Result<Data, std::string> readLocalFile(const URL& url, const ResourceReadLimits& limits) {
  if (!url.host().empty() && url.host() != "localhost") return Failure{"file URL names another host"};
  auto read = readWholeFile(url.path(), limits.maxBytes);
  if (!read) {
    if (read.error().kind == FileReadError::Kind::tooLarge) return Failure{kTooLarge};
    return Failure{read.error().description};
  }
  return std::move(read).value();
}

Result<Data, std::string> readRemote(const URL& url, const ResourceReadLimits& limits) {
  auto library = loadCurl();
  if (!library) return Failure{library.error()};
  const CurlLibrary& api = **library;
  CurlEasy curl(api.easyInit(), {&api});
  if (!curl) return Failure{"cannot start a transfer"};
  Data data;
  CappedBodySink sink{limits.maxBytes, [&data](std::span<const std::byte> block) {
                        data.insert(data.end(), block.begin(), block.end());
                        return true;
                      }};
  const long timeoutMs = std::max(1L, std::lround(limits.timeoutSeconds * 1000.0));
  CURL* h = curl.get();
  api.easySetopt(h, CURLOPT_URL, url.absoluteString().c_str());
  restrictToWebTransfers(api, h, kMaxRedirects);
  api.easySetopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  sendBodyTo(api, h, sink);
  const CURLcode code = api.easyPerform(h);
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) return Failure{kTooLarge};
  if (code != CURLE_OK) return Failure{std::string(api.easyStrerror(code))};
  long status = 0;
  api.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return Failure{"http status " + std::to_string(status)};
  return data;
}

}  // namespace

Result<Data, std::string> readWholeResource(const URL& url, const ResourceReadLimits& limits) {
  if (url.isFileURL()) return readLocalFile(url, limits);
  if (url.scheme() == "http" || url.scheme() == "https") return readRemote(url, limits);
  return Failure{"unsupported URL scheme \"" + url.scheme() + "\""};
}

}  // namespace platform
