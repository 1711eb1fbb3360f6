#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/codecs/encode_png.h"
#include "platform/foundation/file_read.h"

namespace testing_support {

std::optional<platform::codecs::DecodedImage> readPng(const std::filesystem::path& path) {
  auto bytes = platform::readWholeFile(path, platform::codecs::DecodeLimits{}.maxBytes);
  if (!bytes) return std::nullopt;
  return platform::codecs::decodeImage(*bytes);
}

std::filesystem::path goldenPath(const std::string& folder, const std::string& name) {
  return std::filesystem::path(COMPANION_SOURCE_DIR) / "tests" / "golden" / folder / (name + ".png");
}

void expectMatchesGolden(const platform::codecs::DecodedImage& pixels, const std::string& folder,
                         const std::string& name) {
  const std::filesystem::path path = goldenPath(folder, name);
  if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    const auto written = platform::codecs::writePng(pixels, path);
    ASSERT_TRUE(written) << written.error();
    return;
  }
  auto golden = readPng(path);
  ASSERT_TRUE(golden) << "missing golden " << path << " (run with UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden->width, pixels.width);
  ASSERT_EQ(golden->height, pixels.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
      int a = static_cast<int>((pixels.pixels[i] >> shift) & 0xFF);
      int b = static_cast<int>((golden->pixels[i] >> shift) & 0xFF);
      if (std::abs(a - b) > 16) {
        ++differing;
        break;
      }
    }
  }
  EXPECT_LE(differing, pixels.pixels.size() / 100) << name << ": " << differing << " pixels differ";
  if (differing > pixels.pixels.size() / 100) {
    const auto actual = std::filesystem::temp_directory_path() / (name + ".actual.png");
    if (auto written = platform::codecs::writePng(pixels, actual); !written) ADD_FAILURE() << written.error();
  }
}

}  // namespace testing_support
