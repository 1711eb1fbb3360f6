#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/codecs/decode_image.h"
#include "platform/foundation/result.h"
#include "platform/foundation/url.h"

namespace platform::ui {

// Bounds on reading and decoding one image from an address.
struct RemoteImageLimits {
  double timeoutSeconds = 3;
  std::uint64_t maxBytes = 2u << 20;
  std::uint64_t maxPixels = 1024ull * 1024;
  // The thread's CPU time the decode may take: within the caps above a photo's JPEG decodes in about 10 ms,
  // 1024×1024 pixels of noise as a progressive JPEG or a lossless WebP in about 35 ms.
  double decodeCpuSeconds = 0.1;
};

// The image at `url`, read whole within the limits (the process's remote access policy applies) and decoded
// with the same caps, or why it was refused ("certificate: ...", "size cap: ...", "decoder: ..."). The reason
// also goes to the debug log (--verbose) and is kept for `takeRemoteImageRefusal`, for a host that learns of
// it only after a whole view was drawn. When a host has given the cache room, a decoded image is kept
// for `kRemoteImageLifetime` and later reads of the same address within the same limits take it from there:
// a service that draws one book's cover for many requests reads and decodes it once, and tries an address
// that failed once at most every `kFailedRemoteImageLifetime`. A timeout is remembered for the whole host
// (scheme, name and port) and for the server address it was connected to, so `?n=1`, `?n=2`, ... on a dead
// host, or many names of one dead address, wait it out once; any other failure for the URL alone. A fragment
// (`#...`) is never sent and never part of the address kept.
Result<std::shared_ptr<const codecs::DecodedImage>, std::string> loadRemoteImage(
    const URL& url, const RemoteImageLimits& limits);

inline constexpr std::chrono::minutes kRemoteImageLifetime{5};
// A failure (refused, unreachable, too slow, not an image) is kept this long in the same cache, so that
// requests naming a dead or slow host do not each wait out the timeout again.
inline constexpr std::chrono::seconds kFailedRemoteImageLifetime{30};

// Room for decoded images in the process-wide cache, in bytes of pixels; 0 (the default) keeps none. The
// least recently used image leaves first.
void setRemoteImageCacheBytes(std::size_t bytes);

// One request's reads of remote images on this thread, while the scope lives: each address (within the same
// limits) is read at most once, its image or refusal reused for the rest of the request even when the cache
// keeps nothing (a preview draws the same cover in every cell), and no read runs past `deadline`: its timeout
// is cut to the time left, and with none left it is refused at once. A read cut short this way says nothing
// of the cover, so it is not remembered beyond the request.
class RemoteImageRequestScope {
 public:
  explicit RemoteImageRequestScope(std::chrono::steady_clock::time_point deadline);
  ~RemoteImageRequestScope();
  RemoteImageRequestScope(const RemoteImageRequestScope&) = delete;
  RemoteImageRequestScope& operator=(const RemoteImageRequestScope&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
  State* outer_;
};

// Why the last image this thread failed to load was refused (as `loadRemoteImage` said), and forgets it;
// empty when none failed since the last call. A service takes it after drawing a request, for that request's
// log line.
std::string takeRemoteImageRefusal();

}  // namespace platform::ui
