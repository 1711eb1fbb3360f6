#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/ui/font.h"

// The theme's fonts in slot order as X(member, face, points). This one list declares the interface's members,
// the default theme's fields and their construction, so order, names and sizes cannot drift apart. Rows 11
// and 12 are Medium 19 before Medium 18: that is the slot order the app was built with, not a typo.
#define COMPANION_FONT_THEME_MEMBERS(X)                    \
  X(gothamSsmLight14, "GothamSSm-Light", 14)               \
  X(gothamSsmMedium9, "GothamSSm-Medium", 9)               \
  X(gothamSsmMedium10, "GothamSSm-Medium", 10)             \
  X(gothamSsmMedium11, "GothamSSm-Medium", 11)             \
  X(gothamSsmMedium12, "GothamSSm-Medium", 12)             \
  X(gothamSsmMedium13, "GothamSSm-Medium", 13)             \
  X(gothamSsmMedium14, "GothamSSm-Medium", 14)             \
  X(gothamSsmMedium15, "GothamSSm-Medium", 15)             \
  X(gothamSsmMedium16, "GothamSSm-Medium", 16)             \
  X(gothamSsmMedium17, "GothamSSm-Medium", 17)             \
  X(gothamSsmMedium19, "GothamSSm-Medium", 19)             \
  X(gothamSsmMedium18, "GothamSSm-Medium", 18)             \
  X(gothamSsmMedium20, "GothamSSm-Medium", 20)             \
  X(gothamSsmMedium24, "GothamSSm-Medium", 24)             \
  X(gothamSsmMedium28, "GothamSSm-Medium", 28)             \
  X(gothamSsmMedium32, "GothamSSm-Medium", 32)             \
  X(gothamSsmMediumItalic14, "GothamSSm-MediumItalic", 14) \
  X(gothamSsmMediumItalic15, "GothamSSm-MediumItalic", 15) \
  X(gothamSsmBook9, "GothamSSm-Book", 9)                   \
  X(gothamSsmBook10, "GothamSSm-Book", 10)                 \
  X(gothamSsmBook11, "GothamSSm-Book", 11)                 \
  X(gothamSsmBook12, "GothamSSm-Book", 12)                 \
  X(gothamSsmBook13, "GothamSSm-Book", 13)                 \
  X(gothamSsmBook14, "GothamSSm-Book", 14)                 \
  X(gothamSsmBook15, "GothamSSm-Book", 15)                 \
  X(gothamSsmBook16, "GothamSSm-Book", 16)                 \
  X(gothamSsmBook17, "GothamSSm-Book", 17)                 \
  X(gothamSsmBook18, "GothamSSm-Book", 18)                 \
  X(gothamSsmBook19, "GothamSSm-Book", 19)                 \
  X(gothamSsmBook20, "GothamSSm-Book", 20)                 \
  X(gothamSsmBook22, "GothamSSm-Book", 22)                 \
  X(gothamSsmBook24, "GothamSSm-Book", 24)                 \
  X(gothamSsmBook28, "GothamSSm-Book", 28)                 \
  X(gothamSsmBook30, "GothamSSm-Book", 30)                 \
  X(gothamSsmBook32, "GothamSSm-Book", 32)                 \
  X(gothamSsmBook40, "GothamSSm-Book", 40)                 \
  X(gothamSsmBold9, "GothamSSm-Bold", 9)                   \
  X(gothamSsmBold10, "GothamSSm-Bold", 10)                 \
  X(gothamSsmBold11, "GothamSSm-Bold", 11)                 \
  X(gothamSsmBold12, "GothamSSm-Bold", 12)                 \
  X(gothamSsmBold13, "GothamSSm-Bold", 13)                 \
  X(gothamSsmBold14, "GothamSSm-Bold", 14)                 \
  X(gothamSsmBold15, "GothamSSm-Bold", 15)                 \
  X(gothamSsmBold16, "GothamSSm-Bold", 16)                 \
  X(gothamSsmBold17, "GothamSSm-Bold", 17)                 \
  X(gothamSsmBold18, "GothamSSm-Bold", 18)                 \
  X(gothamSsmBold19, "GothamSSm-Bold", 19)                 \
  X(gothamSsmBold20, "GothamSSm-Bold", 20)                 \
  X(gothamSsmBold22, "GothamSSm-Bold", 22)                 \
  X(gothamSsmBold24, "GothamSSm-Bold", 24)                 \
  X(gothamSsmBold27, "GothamSSm-Bold", 27)                 \
  X(gothamSsmBold28, "GothamSSm-Bold", 28)                 \
  X(gothamSsmBold30, "GothamSSm-Bold", 30)                 \
  X(gothamSsmBold32, "GothamSSm-Bold", 32)                 \
  X(gothamSsmBold36, "GothamSSm-Bold", 36)                 \
  X(gothamSsmBold40, "GothamSSm-Bold", 40)                 \
  X(gothamSsmBold47, "GothamSSm-Bold", 47)                 \
  X(gothamSsmBold48, "GothamSSm-Bold", 48)                 \
  X(gothamSsmBold56, "GothamSSm-Bold", 56)                 \
  X(gothamSsmBold64, "GothamSSm-Bold", 64)                 \
  X(gothamSsmBlack12, "GothamSSm-Black", 12)               \
  X(gothamSsmBlack80, "GothamSSm-Black", 80)               \
  X(gothamSsmBlack100, "GothamSSm-Black", 100)             \
  X(sentinelSsmBook19, "SentinelSSm-Book", 19)             \
  X(sentinelSsmSemibold19, "SentinelSSm-Semibold", 19)     \
  X(sentinelSsmBold19, "SentinelSSm-Bold", 19)

namespace theme {

// The 66 named custom-face fonts that views read; each member returns a font stored in the theme.
class FontTheme {
 public:
  virtual ~FontTheme() = default;

#define COMPANION_DECLARE_FONT_MEMBER(member, face, points) \
  virtual const platform::ui::Font& member() const = 0;
  COMPANION_FONT_THEME_MEMBERS(COMPANION_DECLARE_FONT_MEMBER)
#undef COMPANION_DECLARE_FONT_MEMBER

 protected:
  // Copies only through a concrete theme, so a theme is never sliced.
  FontTheme() = default;
  FontTheme(const FontTheme&) = default;
  FontTheme& operator=(const FontTheme&) = default;
};

// One member of `FontTheme` by name, for tools and tests that walk the theme in slot order.
struct FontThemeMember {
  std::string_view name;
  const platform::ui::Font& (FontTheme::*font)() const;
};

// The number of fonts in a theme.
inline constexpr std::size_t kFontThemeMemberCount = 66;

// Every member of `FontTheme`, in slot order.
std::span<const FontThemeMember, kFontThemeMemberCount> fontThemeMembers();

}  // namespace theme
