#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with &, <, > and " written as entities, and without the characters XML 1.0 cannot hold even as
// entities (the C0 controls but tab, newline and carriage return; U+FFFE, U+FFFF): safe as XML or HTML text
// and as a quoted attribute value, whatever a case label or a file name holds.
std::string escapedMarkup(std::string_view text);

}  // namespace platform
