#include "platform/drawing/drawn_assets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/codecs/encode_png.h"
#include "platform/drawing/renderer.h"
#include "platform/ui/bundle.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/shape.h"
#include "tests/support/read_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempDir;

// A 64-pixel mark with soft edges and a diagonal ramp, so that resampling it moves every pixel.
codecs::DecodedImage mark() {
  codecs::DecodedImage image{64, 64, std::vector<std::uint32_t>(64 * 64)};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t alpha =
          static_cast<std::uint32_t>(std::min(255, 8 * std::min({x, y, 63 - x, 63 - y})));
      const std::uint32_t red = alpha * static_cast<std::uint32_t>(x + y) / 126;
      image.pixels[static_cast<std::size_t>(y) * 64 + x] = alpha << 24 | red << 16 | (alpha / 2) << 8;
    }
  }
  return image;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
  return files;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The mark drawn at 33 x 33 points on a 3x display (99 x 99 pixels, whole ones) over green, by a bundle of
// its own: each call reads the asset afresh, as a new process would.
class DrawnAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bundle_.path() / "Assets");
    ASSERT_TRUE(codecs::writePng(mark(), bundle_.path() / "Assets" / "mark@1x.png"));
  }

  codecs::DecodedImage draw() {
    EnvironmentValues env = ui_test::fakeEnvironment();
    env.displayScale = 3;
    env.bundle = std::make_shared<Bundle>(bundle_.path());
    View picture = ZStack({Color::sRGB(0.43, 0.72, 0.45), Image("mark").resizable().frame(33, 33)});
    return drawing::renderPixels(layout(picture, {41, 41}, env), 3);
  }

  std::filesystem::path folder() const { return cache_.path() / "widget-host" / "drawn-assets"; }

  TempDir bundle_;
  TempDir cache_;
  ScopedEnvironment environment_{"XDG_CACHE_HOME", cache_.path().string()};
};

// The file is named by the hash of the asset's file and the size drawn, and a render that finds it draws the
// pixels it holds as they are: a valid file of other pixels (here all opaque blue) shows.
TEST_F(DrawnAssetsTest, ResampledOnceThenDrawnFromTheCacheFolder) {
  const codecs::DecodedImage first = draw();
  const auto files = filesIn(folder());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 64u) << name;
  EXPECT_TRUE(name.substr(64).starts_with("-99x99-cairo1.")) << name;
  EXPECT_TRUE(name.ends_with(".argb")) << name;
  struct stat info {};
  ASSERT_EQ(::stat(folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  EXPECT_TRUE(draw().pixels == first.pixels);  // read back: the same pixels

  // Header: magic, digest, width, height, CRC-32 of the pixels; then the pixels.
  std::string bytes = testing_support::readFile(files[0]);
  const std::size_t header = 8 + 64 + 12;
  ASSERT_EQ(bytes.size(), header + 99 * 99 * 4);
  std::vector<std::uint32_t> blue(99 * 99, 0xFF0000FFu);
  std::memcpy(bytes.data() + header, blue.data(), blue.size() * 4);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(blue.data()), static_cast<uInt>(blue.size() * 4)));
  std::memcpy(bytes.data() + 8 + 64 + 8, &crc, 4);
  writeBytes(files[0], bytes);
  const codecs::DecodedImage fromFile = draw();
  EXPECT_EQ(fromFile.pixels[static_cast<std::size_t>(50) * fromFile.width + 50], 0xFF0000FFu);
  EXPECT_FALSE(fromFile.pixels == first.pixels);
}

// A file that is not what the renderer writes is resampled again and replaced; a cache folder others can
// write to is not used at all. The picture is the same every time.
TEST_F(DrawnAssetsTest, ADamagedFileOrAnOpenFolderIsNotRead) {
  const codecs::DecodedImage first = draw();
  const auto file = filesIn(folder()).at(0);
  const std::string good = testing_support::readFile(file);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string otherSize = good;
  std::memcpy(otherSize.data() + 8 + 64, "\x62\0\0\0", 4);  // a width of 98
  for (const Damage& damage : {Damage{"a pixel changed", flipped}, Damage{"cut short", good.substr(0, 100)},
                               Damage{"another width", otherSize}, Damage{"empty", ""}}) {
    writeBytes(file, damage.bytes);
    EXPECT_TRUE(draw().pixels == first.pixels) << damage.what;
    EXPECT_EQ(testing_support::readFile(file), good) << damage.what;
  }

  std::filesystem::remove(file);
  std::filesystem::permissions(folder(), std::filesystem::perms::all);
  EXPECT_TRUE(draw().pixels == first.pixels);
  EXPECT_TRUE(filesIn(folder()).empty());
}

// Turned, its corners miss the pixel grid: the asset is resampled in place as any image, and still drawn.
TEST_F(DrawnAssetsTest, AFrameOffThePixelGridIsDrawnWithoutTheCache) {
  EnvironmentValues env = ui_test::fakeEnvironment();
  env.displayScale = 3;
  env.bundle = std::make_shared<Bundle>(bundle_.path());
  View picture = ZStack({Color::sRGB(0.43, 0.72, 0.45),
                         Image("mark").resizable().frame(33, 33).rotationEffect(Angle::degrees(10))});
  const codecs::DecodedImage drawn = drawing::renderPixels(layout(picture, {41, 41}, env), 3);
  EXPECT_TRUE(filesIn(folder()).empty());
  EXPECT_NE(drawn.pixels[static_cast<std::size_t>(61) * drawn.width + 61],
            drawn.pixels[static_cast<std::size_t>(2) * drawn.width + 2]);
}

}  // namespace
}  // namespace platform::ui
