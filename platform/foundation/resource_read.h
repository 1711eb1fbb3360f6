#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/url.h"

namespace platform {

// Raw bytes, as the platform's `Data`.

// Bounds on one whole-resource read; a read that would pass either of them fails.
struct ResourceReadLimits {
  double timeoutSeconds = 10;  // wall time for the whole read, connection and redirects included
  std::uint64_t maxBytes = 20 * 1024 * 1024;  // largest resource accepted
};

// The bytes of a resource, or why there are none.
struct ResourceReadResult {
  std::optional<Data> data;
  std::string error;  // empty when `data` is present
};

// `Data(contentsOf:)` with bounds: reads a local file (file:// URL) or an http/https resource whole. Any
// other scheme, also after a redirect, fails; an http status of 400 or above fails. Blocks for at most the
// timeout.
ResourceReadResult readWholeResource(const URL& url, const ResourceReadLimits& limits);

}  // namespace platform
