#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Raw bytes, as the platform's data values hold them.
using Data = std::vector<std::byte>;

// The bytes of a text, and a text over bytes (no copy); neither checks the encoding.
inline Data dataFromString(std::string_view text) {
  const auto* first = reinterpret_cast<const std::byte*>(text.data());
  return Data(first, first + text.size());
}
inline std::string_view stringView(const Data& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace platform
