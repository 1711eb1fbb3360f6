#pragma once

#include <cstddef>

#include "theme/font_theme.h"

namespace theme {

// The theme every view reads: one `DefaultFontTheme`, built on the first call (once, also when several
// threads make that call together) and kept, unchanged, for the life of the process.
const FontTheme& sharedFontTheme();

// How many times the shared theme has been built: 0 before the first `sharedFontTheme()`, 1 ever after.
std::size_t sharedFontThemeBuildCount();

}  // namespace theme
