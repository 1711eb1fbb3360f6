#include "platform/foundation/hex.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Hex, PrintsEachByteInTheCaseAskedFor) {
  const std::string bytes("\x00\x0f\xa5\xff", 4);
  EXPECT_EQ(hexString(bytes, HexLetters::lower), "000fa5ff");
  EXPECT_EQ(hexString(bytes, HexLetters::upper), "000FA5FF");
  EXPECT_EQ(hexString("", HexLetters::lower), "");
  std::string out = "%";
  appendHexByte(out, 0x2f, HexLetters::upper);
  EXPECT_EQ(out, "%2F");
}

TEST(Hex, ReadsDigitsOfEitherCaseAndNothingElse) {
  const std::pair<char, std::optional<unsigned>> cases[] = {
      {'0', 0u},           {'9', 9u},
      {'a', 10u},          {'f', 15u},
      {'A', 10u},          {'F', 15u},
      {'g', std::nullopt}, {'G', std::nullopt},
      {'/', std::nullopt}, {':', std::nullopt},
      {'@', std::nullopt}, {'`', std::nullopt},
      {' ', std::nullopt}, {'\0', std::nullopt},
  };
  for (const auto& [c, value] : cases) EXPECT_EQ(hexDigitValue(c), value) << c;
}

}  // namespace
}  // namespace platform
