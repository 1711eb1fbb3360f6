#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with &, <, > and " written as entities: safe as XML or HTML text and as a quoted attribute value.
std::string escapedMarkup(std::string_view text);

}  // namespace platform
