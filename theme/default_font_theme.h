#pragma once

#include <string>

#include "theme/font_theme.h"

namespace theme {

// The one font theme of the app: "default", with each font made from its face and size at construction.
class DefaultFontTheme final : public FontTheme {
 public:
  // Builds all 66 fonts in slot order.
  DefaultFontTheme();

  // Names the theme; the only thing equality looks at.
  const std::string& themeId() const { return themeId_; }

#define COMPANION_OVERRIDE_FONT_MEMBER(member, face, points) \
  const platform::ui::Font& member() const override { return member##_; }
  COMPANION_FONT_THEME_MEMBERS(COMPANION_OVERRIDE_FONT_MEMBER)
#undef COMPANION_OVERRIDE_FONT_MEMBER

  // Two themes are the same theme when their ids match; their fonts are not compared.
  friend bool operator==(const DefaultFontTheme& a, const DefaultFontTheme& b) {
    return a.themeId_ == b.themeId_;
  }

 private:
  std::string themeId_;
#define COMPANION_FONT_FIELD(member, face, points) platform::ui::Font member##_;
  COMPANION_FONT_THEME_MEMBERS(COMPANION_FONT_FIELD)
#undef COMPANION_FONT_FIELD
};

}  // namespace theme
