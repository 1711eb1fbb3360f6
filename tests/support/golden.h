#pragma once

#include <string>

#include "platform/ui/layout_node.h"

namespace testing_support {

// Draws `result` at 2× and compares the decoded pixels with tests/golden/<folder>/<name>.png: at most 1 % of
// pixels may differ by more than 16 in any channel (antialiasing and rasteriser versions move edges slightly).
// UPDATE_GOLDEN=1 rewrites the file; a mismatch leaves <name>.actual.png in the temporary folder.
void expectMatchesGolden(const platform::ui::LayoutResult& result, const std::string& folder, const std::string& name);

}  // namespace testing_support
