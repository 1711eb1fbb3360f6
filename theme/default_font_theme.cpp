#include "theme/default_font_theme.h"

namespace theme {

#define COMPANION_INIT_FONT_FIELD(member, face, points) , member##_(platform::ui::Font::custom(face, points))
DefaultFontTheme::DefaultFontTheme()
    : themeId_("default") COMPANION_FONT_THEME_MEMBERS(COMPANION_INIT_FONT_FIELD) {}
#undef COMPANION_INIT_FONT_FIELD

}  // namespace theme
