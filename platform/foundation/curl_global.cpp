#include "platform/foundation/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {
namespace {

size_t writeToSink(char* bytes, size_t size, size_t count, void* user) {
  auto* sink = static_cast<CappedBodySink*>(user);
  const size_t n = size * count;
  if (sink->maxBytes && sink->received + n > *sink->maxBytes) {
    sink->overflowed = true;
    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
  }
  if (!sink->consume(std::span(reinterpret_cast<const std::byte*>(bytes), n))) {
    sink->consumeFailed = true;
    return 0;
  }
  sink->received += n;
  return n;
}

}  // namespace

void ensureCurlInitialized() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void restrictToWebTransfers(void* curlHandle, long maxRedirects) {
  CURL* h = curlHandle;
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, maxRedirects);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
}

void sendBodyTo(void* curlHandle, CappedBodySink& sink) {
  CURL* h = curlHandle;
  if (sink.maxBytes) curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*sink.maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToSink);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
}

}  // namespace platform
