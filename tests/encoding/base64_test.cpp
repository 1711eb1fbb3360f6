#include "platform/encoding/base64.h"

#include <gtest/gtest.h>

namespace platform::encoding {
namespace {

// RFC 4648, section 10, with the URL-safe form of each.
TEST(Base64, EncodesTheRfcVectorsInBothForms) {
  struct Case {
    std::string bytes, standard, url;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff", "+/8=", "-_8"},
      {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8=", "__4APj8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64(c.bytes), c.standard);
    EXPECT_EQ(base64Url(c.bytes), c.url);
    const auto back = fromBase64Url(c.url);
    ASSERT_TRUE(back) << c.url;
    EXPECT_EQ(*back, c.bytes);
  }
}

TEST(Base64, UrlFormRefusesEverythingButItsOwnTexts) {
  // Padding, the standard alphabet, a length no encoding has, white space, and spare bits that are not zero.
  for (const char* bad : {"Zg==", "Z", "Zh", "a+b/", "Zm9v!", " Zm9v", "Zm9v\n", "Zm9=", "Zm9vYh", "Zm9"})
    EXPECT_FALSE(fromBase64Url(bad)) << bad;
}

}  // namespace
}  // namespace platform::encoding
