#include "theme/font_theme.h"

#include <array>

namespace theme {
namespace {

#define COMPANION_FONT_MEMBER_ENTRY(member, face, points) FontThemeMember{#member, &FontTheme::member},
constexpr std::array kMembers = {COMPANION_FONT_THEME_MEMBERS(COMPANION_FONT_MEMBER_ENTRY)};
#undef COMPANION_FONT_MEMBER_ENTRY

static_assert(kMembers.size() == kFontThemeMemberCount);

}  // namespace

std::span<const FontThemeMember, kFontThemeMemberCount> fontThemeMembers() { return kMembers; }

}  // namespace theme
