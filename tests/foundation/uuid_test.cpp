#include "platform/foundation/uuid.h"

#include <gtest/gtest.h>

#include <regex>

namespace platform {
namespace {

TEST(RandomUUIDString, IsAnUpperCaseVersion4UuidAndNeverRepeats) {
  // RFC 4122: version nibble 4, variant bits 10 (8, 9, A or B), upper-case hex as NSUUID writes it.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  const std::string first = randomUUIDString();
  const std::string second = randomUUIDString();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace platform
