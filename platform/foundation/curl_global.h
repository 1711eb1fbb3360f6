#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace platform {

// Initialises libcurl once for the whole process; call before the first transfer and before threads start
// transfers, because curl's global set-up is not thread-safe.
void ensureCurlInitialized();

// The policy every transfer of ours follows, on a curl easy handle: http and https only (redirects too), at
// most `maxRedirects` redirects followed, TLS peers and host names verified, no signals (transfers run on
// threads of their own).
void restrictToWebTransfers(void* curlHandle, long maxRedirects);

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
void sendBodyTo(void* curlHandle, CappedBodySink& sink);

}  // namespace platform
