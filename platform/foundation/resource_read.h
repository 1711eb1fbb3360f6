#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/result.h"
#include "platform/foundation/url.h"

namespace platform {

// Bounds on one whole-resource read; a read that would pass either of them fails.
struct ResourceReadLimits {
  double timeoutSeconds = 10;  // wall time for the whole read, connection and redirects included
  std::uint64_t maxBytes = 20 * 1024 * 1024;  // largest resource accepted
};

// `Data(contentsOf:)` with bounds: the bytes of a local file (file:// URL, a regular file only) or an
// http/https resource, or one line saying why there are none. Any other scheme, also after a redirect,
// fails; an http status of 400 or above fails. Blocks for at most the timeout.
Result<Data, std::string> readWholeResource(const URL& url, const ResourceReadLimits& limits);

}  // namespace platform
