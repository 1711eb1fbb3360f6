#include "theme/color_from_hex.h"

#include <gtest/gtest.h>

namespace theme {
namespace {

using platform::ui::Color;

TEST(ColorFromHex, ReadsEachFormAndFallsBackForEveryOtherLength) {
  struct Case {
    const char* text;
    int red, green, blue, opacity;  // out of 255
  };
  const Case cases[] = {
      // Palette texts the views pass.
      {"#6EB773", 110, 183, 115, 255},
      {"#FEFEFE", 254, 254, 254, 255},
      {"#716B78", 113, 107, 120, 255},
      {"#10130C", 16, 19, 12, 255},
      {"#39D1BA", 57, 209, 186, 255},
      // Trimming: only non-alphanumerics at the ends go; case does not matter.
      {"6EB773", 110, 183, 115, 255},
      {"##6EB773", 110, 183, 115, 255},
      {"#6eb773", 110, 183, 115, 255},
      {" #6EB773 ", 110, 183, 115, 255},
      {"\t(#6EB773);\n", 110, 183, 115, 255},
      // Three digits double each digit; eight are alpha first.
      {"#FFF", 255, 255, 255, 255},
      {"#F80", 255, 136, 0, 255},
      {"#80FF0000", 255, 0, 0, 128},
      {"#FF6EB773", 110, 183, 115, 255},
      // The scan stops at the first non-digit; the length still decides the form.
      {"#12345G", 1, 35, 69, 255},
      {"#GGGGGG", 0, 0, 0, 255},
      {"12x", 0, 17, 34, 255},
      {"x12", 0, 0, 0, 255},
      // The scanner's prefix counts towards the length.
      {"0x1234", 0, 18, 52, 255},
      {"0x6EB773", 110, 183, 115, 0},
      {"0X6EB773", 110, 183, 115, 0},
      {"0xG", 0, 0, 0, 255},
      // Every other length: the near-black fallback.
      {"", 1, 1, 0, 1},
      {"#", 1, 1, 0, 1},
      {"#0x", 1, 1, 0, 1},
      {"#1234", 1, 1, 0, 1},
      {"#1234567", 1, 1, 0, 1},
      {"#123456789", 1, 1, 0, 1},
      {"#6E-B773", 1, 1, 0, 1},
      {"#6E B773", 1, 1, 0, 1},
      {"#FFFFFFFFFFFFFFFFFF", 1, 1, 0, 1},
      // Beyond ASCII: letters and marks are alphanumeric and stay; length is in user-perceived characters.
      {"\xC3\xA9"
       "12",
       0, 0, 0, 255},                        // é12: a letter first, so no number
      {"#123456\xC3\xA9", 1, 1, 0, 1},       // seven characters
      {"#12345e\xCC\x81", 18, 52, 94, 255},  // e + U+0301 is one character; the scan stops at the mark
      {"#FFF\xCC\x81", 255, 255, 255, 255},  // a trailing mark is kept but joins the last digit
      {"\xCC\x81"
       "FFF",
       1, 1, 0, 1},  // a leading mark is kept and is a character of its own
      {"\xC2\xAB"
       "FFF"
       "\xC2\xBB",
       255, 255, 255, 255},  // «FFF»: punctuation goes
      {"\xF0\x9F\x94\xA5"
       "F80"
       "\xF0\x9F\x94\xA5",
       255, 136, 0, 255},  // symbols (an emoji) go
      {"F\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
       "F",
       0, 0, 255, 255},  // an inner emoji with skin tone is one character
      {"\xEF\xBC\xA6\xEF\xBC\xA6\xEF\xBC\xA6", 0, 0, 0, 255},  // fullwidth FFF: letters, not hex digits
      {"\xD9\xA1\xD9\xA2\xD9\xA3", 0, 0, 0, 255},              // Arabic-Indic 123: numbers, not hex digits
      {"ff\xC2\xA0", 1, 1, 0, 1},                              // a no-break space is trimmed too
  };
  for (const Case& c : cases) {
    const Color expected = Color::sRGB(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.opacity / 255.0);
    const Color actual = colorFromHex(c.text);
    EXPECT_EQ(actual, expected) << '"' << c.text << "\" gave " << actual.red * 255 << ", "
                                << actual.green * 255 << ", " << actual.blue * 255 << ", "
                                << actual.opacity * 255;
  }
}

}  // namespace
}  // namespace theme
