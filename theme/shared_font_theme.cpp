#include "theme/shared_font_theme.h"

#include <atomic>

#include "theme/default_font_theme.h"

namespace theme {
namespace {

std::atomic<std::size_t> builds{0};

}  // namespace

const FontTheme& sharedFontTheme() {
  // A function-local static is initialised exactly once; threads arriving meanwhile wait for it. The theme is
  // never released, so nothing can read it after destruction while the process ends.
  static const FontTheme* const theme = [] {
    builds.fetch_add(1, std::memory_order_relaxed);
    return new DefaultFontTheme();
  }();
  return *theme;
}

std::size_t sharedFontThemeBuildCount() { return builds.load(std::memory_order_relaxed); }

}  // namespace theme
