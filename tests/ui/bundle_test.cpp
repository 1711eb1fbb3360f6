#include "platform/ui/bundle.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/codecs/encode_png.h"
#include "platform/foundation/json.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_dump.h"
#include "platform/ui/renderer.h"
#include "platform/ui/shape.h"
#include "platform/ui/text.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

using testing_support::TempDir;

codecs::DecodedImage solid(int width, int height, std::uint32_t argb) {
  return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A small bundle: a 2:1 logo at 2x and 3x, a corrupt asset, an oversized one, and a German string table.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "Assets");
    ASSERT_TRUE(codecs::writePng(solid(64, 32, 0xFFFF0000), dir_.path() / "Assets" / "logo@2x.png"));
    ASSERT_TRUE(codecs::writePng(solid(96, 48, 0xFF0000FF), dir_.path() / "Assets" / "logo@3x.png"));
    writeText(dir_.path() / "Assets" / "corrupt@3x.png", "\x89PNG\r\n\x1a\nnot really a png");
    // A valid PNG header that claims 100000 × 100000 pixels: refused before anything is allocated.
    std::string bomb("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
    writeText(dir_.path() / "Assets" / "bomb@3x.png", bomb);
    writeText(dir_.path() / "strings" / "de.json",
              R"({"Your Streak": "Deine Serie", "%lld Days": "%lld Tage"})");
    env_ = ui_test::fakeEnvironment();
    env_.bundle = std::make_shared<Bundle>(dir_.path());
  }

  LayoutResult lay(const View& view, Size size = {100, 100}) { return layout(view, size, env_); }

  TempDir dir_;
  EnvironmentValues env_;
};

TEST_F(BundleTest, PicksTheVariantForTheDisplayScaleAndSizesInPoints) {
  struct Case {
    double scale;
    std::uint32_t pixel;
  };
  for (const Case& c : {Case{3, 0xFF0000FF}, Case{2, 0xFFFF0000}, Case{1, 0xFFFF0000}}) {
    env_.displayScale = c.scale;
    LayoutResult result = lay(Image("logo"));
    auto image = ui_test::nodesOfKind(result, LayoutNodeKind::image)[0];
    EXPECT_EQ(image->frame.size, (Size{32, 16})) << c.scale;  // not resizable: its point size
    EXPECT_EQ(std::get<ImageContent>(image->content).image->pixels[0], c.pixel) << c.scale;
  }
}

TEST_F(BundleTest, IconImageFitsTheSquareAndClips) {
  View icon = Image("logo")
                  .resizable()
                  .aspectRatio(std::nullopt, ContentMode::fit)
                  .frame(32, 32)
                  .clipShape(RoundedRectangle(4));
  LayoutResult result = lay(icon, {32, 32});
  EXPECT_EQ(ui_test::nodesOfKind(result, LayoutNodeKind::image)[0]->frame, (Rect{{0, 8}, {32, 16}}));
  View cover = Image("logo").resizable().aspectRatio(std::nullopt, ContentMode::fill).frame(26, 26);
  EXPECT_EQ(ui_test::nodesOfKind(lay(cover, {26, 26}), LayoutNodeKind::image)[0]->frame,
            (Rect{{-13, 0}, {52, 26}}));
}

TEST_F(BundleTest, BadAssetsAreNoImageNeverAFailure) {
  for (const char* name : {"missing", "corrupt", "bomb", "../strings/de", ""}) {
    LayoutResult result = lay(Image(name).resizable().frame(20, 20));
    auto image = ui_test::nodesOfKind(result, LayoutNodeKind::image)[0];
    EXPECT_FALSE(std::get<ImageContent>(image->content).image) << name;
    Json dump = layoutDump(result);
    EXPECT_EQ(dump["root"]["children"][0]["missing"], true) << name;
    EXPECT_EQ(sizeThatFits(Image(name), ProposedSize::unspecified(), env_), (Size{0, 0})) << name;
    EXPECT_EQ(renderPixels(result, 1).width, 100);  // draws without the image
  }
}

TEST_F(BundleTest, ImageFromDecodedBytesIsData) {
  auto pixels = std::make_shared<const codecs::DecodedImage>(solid(30, 10, 0xFF00FF00));
  LayoutResult result = lay(Image(pixels));
  auto image = ui_test::nodesOfKind(result, LayoutNodeKind::image)[0];
  EXPECT_EQ(image->frame.size, (Size{30, 10}));
  EXPECT_EQ(layoutDump(result)["root"]["image"], "data");
}

TEST_F(BundleTest, StringsByLocaleWithFallbackToTheKey) {
  struct Case {
    const char* locale;
    View text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"de_DE", Text("Your Streak"), "Deine Serie"},
      {"de_DE.UTF-8", Text("%lld Days", 5), "5 Tage"},
      {"de", Text("Unknown key"), "Unknown key"},
      {"fr_FR", Text("Your Streak"), "Your Streak"},
      {"en_US", Text("%lld", -3), "-3"},
      {"en_US", Text("%lld", 1234), "1234"},
      {"../../etc", Text("Your Streak"), "Your Streak"},
      {"de", Text::verbatim("Your Streak"), "Your Streak"},
  };
  for (const auto& c : cases) {
    env_.locale = c.locale;
    const auto laidOut = lay(c.text);  // the nodes live as long as their layout
    auto text = ui_test::nodesOfKind(laidOut, LayoutNodeKind::text)[0];
    EXPECT_EQ(std::get<TextContent>(text->content).shown, c.shown) << c.locale;
  }
}

}  // namespace
}  // namespace platform::ui
