#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// `NSScanner`'s `scanHexLongLong:` from the start of UTF-8 text: leading white space is skipped, then an
// optional "0x" or "0X" prefix, then hex digits up to the first other character. More digits than 64 bits
// hold saturate at UINT64_MAX. None when no hex digit follows (the platform reports failure and leaves 0).
std::optional<std::uint64_t> scanHexLongLong(std::string_view utf8);

}  // namespace platform
