#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/result.h"

namespace platform {

// A certificate bundle larger than this is not a file of extra roots: the whole system bundle is about 200
// KB.
inline constexpr std::uint64_t kMaxTrustedRootsBytes = 1u << 20;

// The PEM text of a file of extra trusted root certificates, checked the way the TLS library will load it: a
// regular file of at most kMaxTrustedRootsBytes holding at least one certificate and nothing malformed. The
// file is opened without blocking, so a FIFO under the name is refused instead of hanging. One line naming
// the file says why it was refused. Throws BuildFault when OpenSSL's library cannot be loaded.
Result<std::string, std::string> readTrustedRoots(const std::filesystem::path& file);

}  // namespace platform
