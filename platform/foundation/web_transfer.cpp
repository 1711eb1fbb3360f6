#include "platform/foundation/web_transfer.h"

#include <dlfcn.h>

#include <string_view>

#include "platform/foundation/unicode.h"

namespace platform {
namespace {

// libcurl's ABI name, unchanged since 7.16 (2006); the -dev package's unversioned name is not installed on a
// machine that only runs the programs.
constexpr const char* kCurlSoname = "libcurl.so.4";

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

bool isHttpsUrl(const char* url) {
  constexpr std::string_view kScheme = "https:";
  return asciiLowercase(std::string_view(url).substr(0, kScheme.size())) == kScheme;
}

// Runs before each request of a transfer, the first and every redirect's, once its connection is open and
// before a byte of it is sent: once a transfer has been on https it stays there, so no one on the network can
// swap what an https address names.
int checkBeforeRequest(void* user, char*, char*, int, int) {
  auto* checks = static_cast<TransferChecks*>(user);
  char* current = nullptr;
  checks->curl->easyGetinfo(checks->handle, CURLINFO_EFFECTIVE_URL, &current);
  if (!current) return CURL_PREREQFUNC_OK;
  if (isHttpsUrl(current)) {
    checks->lastUrl = current;
  } else if (!checks->lastUrl.empty()) {
    checks->insecureRedirect = checks->lastUrl + " redirects to " + current + ", which is not https";
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

CURLcode setUpTls(CURL*, void* context, void* user) {
  auto* checks = static_cast<TransferChecks*>(user);
  std::string failed =
      holdPlatformTlsRules(static_cast<ssl_ctx_st*>(context), checks->extraTrustedRoots, checks->tls);
  if (failed.empty()) return CURLE_OK;
  checks->tls.fault = std::move(failed);
  return CURLE_SSL_CERTPROBLEM;
}

template <class Function>
bool resolve(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

Result<const CurlLibrary*, std::string> openCurl() {
  // Never closed: curl's global state and its TLS library live until the process ends.
  void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Failure{std::string("cannot load ") + kCurlSoname + ": " + dlerror()};
  static CurlLibrary library;
  CURLcode (*globalInit)(long) = nullptr;
  if (!resolve(handle, "curl_global_init", globalInit) ||
      !resolve(handle, "curl_easy_init", library.easyInit) ||
      !resolve(handle, "curl_easy_setopt", library.easySetopt) ||
      !resolve(handle, "curl_easy_perform", library.easyPerform) ||
      !resolve(handle, "curl_easy_getinfo", library.easyGetinfo) ||
      !resolve(handle, "curl_easy_strerror", library.easyStrerror) ||
      !resolve(handle, "curl_easy_cleanup", library.easyCleanup) ||
      !resolve(handle, "curl_slist_append", library.slistAppend) ||
      !resolve(handle, "curl_slist_free_all", library.slistFreeAll)) {
    return Failure{std::string(kCurlSoname) + " lacks an entry point: " + dlerror()};
  }
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return Failure{std::string("libcurl's set-up failed")};
  return &library;
}

void restrictToWebTransfers(const CurlLibrary& curl, CURL* h, long maxRedirects, TransferChecks& checks) {
  checks.curl = &curl;
  checks.handle = h;
  curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easySetopt(h, CURLOPT_MAXREDIRS, maxRedirects);
  curl.easySetopt(h, CURLOPT_PREREQFUNCTION, checkBeforeRequest);
  curl.easySetopt(h, CURLOPT_PREREQDATA, &checks);
  // "" is curl's word for no proxy at all, the environment's included; nor does NO_PROXY count.
  curl.easySetopt(h, CURLOPT_PROXY, checks.proxy.c_str());
  curl.easySetopt(h, CURLOPT_NOPROXY, "");
  curl.easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.easySetopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // The extra roots go into each connection's own store; a cached store would be shared by later ones.
  curl.easySetopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl.easySetopt(h, CURLOPT_SSL_CTX_FUNCTION, setUpTls);
  curl.easySetopt(h, CURLOPT_SSL_CTX_DATA, &checks);
  curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
}

void sendBodyTo(const CurlLibrary& curl, CURL* h, CappedBodySink& sink) {
  if (sink.maxBytes) curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*sink.maxBytes));
  curl.easySetopt(h, CURLOPT_WRITEFUNCTION, writeToSink);
  curl.easySetopt(h, CURLOPT_WRITEDATA, &sink);
}

}  // namespace

Result<const CurlLibrary*, std::string> loadCurl() {
  // A function-local static is initialised once, and other callers wait for it.
  static const Result<const CurlLibrary*, std::string> loaded = openCurl();
  return loaded;
}

Result<std::unique_ptr<WebTransfer>, std::string> openWebTransfer(const URL& url, long maxRedirects,
                                                                  TransferChecks checks,
                                                                  CappedBodySink sink) {
  auto library = loadCurl();
  if (!library) return Failure{library.error()};
  const CurlLibrary& curl = **library;
  auto transfer = std::make_unique<WebTransfer>();
  transfer->curl = &curl;
  transfer->handle = CurlEasy(curl.easyInit(), {&curl});
  if (!transfer->handle) return Failure{std::string("libcurl could not start a transfer")};
  transfer->checks = std::move(checks);
  transfer->sink = std::move(sink);
  CURL* h = transfer->handle.get();
  curl.easySetopt(h, CURLOPT_URL, url.absoluteString().c_str());
  curl.easySetopt(h, CURLOPT_ERRORBUFFER, transfer->detail);
  restrictToWebTransfers(curl, h, maxRedirects, transfer->checks);
  sendBodyTo(curl, h, transfer->sink);
  return transfer;
}

}  // namespace platform
