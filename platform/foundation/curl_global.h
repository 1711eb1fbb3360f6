#pragma once

namespace platform {

// Initialises libcurl once for the whole process; call before the first transfer and before threads start
// transfers, because curl's global set-up is not thread-safe.
void ensureCurlInitialized();

// The policy every transfer of ours follows, on a curl easy handle: http and https only (redirects too), at
// most `maxRedirects` redirects followed, TLS peers and host names verified, no signals (transfers run on
// threads of their own).
void restrictToWebTransfers(void* curlHandle, long maxRedirects);

}  // namespace platform
