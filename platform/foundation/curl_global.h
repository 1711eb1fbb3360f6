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

// The policy every transfer of ours follows, on a curl easy handle: http and https only (redirects too), at
// most `maxRedirects` redirects followed, TLS peers and host names verified, no signals (transfers run on
// threads of their own).
void restrictToWebTransfers(const CurlLibrary& curl, CURL* handle, long maxRedirects);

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

// Sends the handle's body to `sink`, which must outlive the transfer, and sets MAXFILESIZE from its cap.
void sendBodyTo(const CurlLibrary& curl, CURL* handle, CappedBodySink& sink);

}  // namespace platform
