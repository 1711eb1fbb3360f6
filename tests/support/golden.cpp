#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/renderer.h"

namespace testing_support {

void expectMatchesGolden(const platform::ui::LayoutResult& result, const std::string& folder, const std::string& name) {
  using namespace platform::ui;
  const std::filesystem::path golden =
      std::filesystem::path(COMPANION_SOURCE_DIR) / "tests" / "golden" / folder / (name + ".png");
  platform::codecs::DecodedImage pixels = renderPixels(result, 2);
  if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(writePng(pixels, golden));
    return;
  }
  auto expected = readPng(golden);
  ASSERT_TRUE(expected) << "missing golden " << golden << " (run with UPDATE_GOLDEN=1)";
  ASSERT_EQ(expected->width, pixels.width);
  ASSERT_EQ(expected->height, pixels.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
      int a = static_cast<int>((pixels.pixels[i] >> shift) & 0xFF);
      int b = static_cast<int>((expected->pixels[i] >> shift) & 0xFF);
      if (std::abs(a - b) > 16) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, pixels.pixels.size() / 100) << name << ": " << differing << " pixels differ";
  if (differing > pixels.pixels.size() / 100) {
    writePng(pixels, std::filesystem::temp_directory_path() / (name + ".actual.png"));
  }
}

}  // namespace testing_support
