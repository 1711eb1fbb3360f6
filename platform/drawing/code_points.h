#pragma once

#include <string_view>
#include <vector>

namespace platform::drawing {

// The code points of a UTF-8 text as fontconfig reads them (the characters a font must cover); decoding
// stops at the first ill-formed sequence.
std::vector<char32_t> codePoints(std::string_view text);

}  // namespace platform::drawing
