#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/result.h"
#include "platform/foundation/tls_rules.h"
#include "platform/foundation/url.h"

namespace platform {

// The libcurl entry points our transfers use, resolved when the first transfer starts. Linking libcurl made
// every process load it and the 35 libraries behind it (TLS, HTTP/2, Kerberos, LDAP, SSH) before `main`:
// half of the 76 libraries of a `widget-host list`, whose loading and relocation were most of its 63 ms.
struct CurlLibrary {
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  const char* (*easyStrerror)(CURLcode);
  void (*easyCleanup)(CURL*);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

// Loads libcurl and runs its global set-up once for the process (thread-safe; curl's own set-up is not, so
// call this before threads start transfers). Later calls return the same library, or the same error line.
Result<const CurlLibrary*, std::string> loadCurl();

// Releases an easy handle through the library that made it.
struct CurlEasyDeleter {
  const CurlLibrary* library;
  void operator()(CURL* handle) const { library->easyCleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// What a transfer of ours checks beyond curl's own, and what those checks found.
struct TransferChecks {
  std::string extraTrustedRoots;  // PEM roots trusted beside the system's (never instead of them)
  // The only proxy a transfer may take; empty: none. The environment's (http_proxy, ALL_PROXY...) never
  // counts: a proxy would see addresses the access policy has not.
  std::string proxy;

  // Filled while the transfer runs: the rule a server broke, the downgrade a redirect asked for.
  TlsVerdict tls;
  std::string insecureRedirect;

  // The transfer's own state, kept here for curl's callbacks.
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  std::string lastUrl;
};

// Where a transfer's body goes: each block is handed to `consume` while the byte cap holds. curl's own
// MAXFILESIZE only checks a declared Content-Length; a chunked or lying body is cut off here, before the
// block that would pass the cap is kept.
struct CappedBodySink {
  std::optional<std::uint64_t> maxBytes;                    // none: no cap
  std::function<bool(std::span<const std::byte>)> consume;  // false: the block could not be kept
  std::uint64_t received = 0;
  bool overflowed = false;     // the body passed the cap (or its declared length did)
  bool consumeFailed = false;  // `consume` refused a block
};

// One transfer of ours, set up and not yet performed: the caller adds its timeouts and runs
// `curl->easyPerform(handle.get())`. Curl's callbacks hold the addresses of `checks` and `sink`, so a
// transfer stays where it was made.
struct WebTransfer {
  const CurlLibrary* curl = nullptr;
  CurlEasy handle{nullptr, {nullptr}};
  TransferChecks checks;
  CappedBodySink sink;
  char detail[CURL_ERROR_SIZE] = {};  // curl's own words for a failure, when it has some

  WebTransfer() = default;
  WebTransfer(const WebTransfer&) = delete;
  WebTransfer& operator=(const WebTransfer&) = delete;
};

// A transfer of `url` under the policy every transfer of ours follows: http and https only (redirects too),
// never from https down to http, at most `maxRedirects` redirects followed, no proxy but `checks.proxy`, no
// signals (transfers run on threads of their own), and the platform's TLS rules whatever the system's OpenSSL
// configuration says (tls_rules.h): TLS 1.2 or later with forward secrecy, the host's name in the
// certificate's Subject Alternative Name, keys and signatures strong enough, no stapled "revoked". The body
// goes to `sink`, with curl's MAXFILESIZE set from its cap. Fails when libcurl cannot be loaded or makes no
// handle.
Result<std::unique_ptr<WebTransfer>, std::string> openWebTransfer(const URL& url, long maxRedirects,
                                                                  TransferChecks checks, CappedBodySink sink);

}  // namespace platform
