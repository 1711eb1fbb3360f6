#pragma once

#include <string>

namespace platform {

// `NSUUID().UUIDString`: a random (version 4, RFC 4122) UUID in upper-case hex, 36 characters with dashes.
std::string randomUUIDString();

}  // namespace platform
