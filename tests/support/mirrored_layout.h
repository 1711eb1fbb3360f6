#pragma once

// Right-to-left twins: a presentation laid out both ways with the same texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/bundle.h"
#include "platform/ui/layout_node.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A text and the modifiers around it alone: its size is the text's, which differs between scripts.
inline bool sizedByText(const platform::ui::LayoutNode& node) {
  if (node.kind == platform::ui::LayoutNodeKind::text) return true;
  if (node.children.empty()) return false;
  for (const auto& child : node.children) {
    if (!sizedByText(child)) return false;
  }
  return true;
}

// Expects `rightToLeft` to be `leftToRight` mirrored in the root, node for node, except where a text alone
// sizes the node: x' = W − x − w, the same y, width and height, rotations reversed, shapes marked mirrored.
// `where` names the case.
inline void expectMirroredTwin(const platform::ui::LayoutNode& leftToRight,
                               const platform::ui::LayoutNode& rightToLeft, double width,
                               const std::string& where) {
  using platform::ui::ShapeContent;
  if (sizedByText(leftToRight)) return;
  const auto& a = leftToRight.frame;
  const auto& b = rightToLeft.frame;
  const std::string at = where + " " + std::string(platform::ui::layoutNodeKindName(leftToRight.kind));
  // Within a pixel at 3x: each edge goes to the pixel grid on its own after mirroring, and a mirrored edge
  // that sat half a pixel off (or a container off the grid, the compact island's regions) rounds the other
  // way.
  constexpr double kPixel = 1.0 / 3 + 1e-6;
  EXPECT_NEAR(b.x(), width - a.x() - a.width(), kPixel) << at;
  EXPECT_NEAR(b.y(), a.y(), 1e-9) << at;
  EXPECT_NEAR(b.width(), a.width(), kPixel) << at;
  EXPECT_NEAR(b.height(), a.height(), 1e-9) << at;
  EXPECT_NEAR(rightToLeft.rotation, -leftToRight.rotation, 1e-12) << at;
  if (const auto* shape = std::get_if<ShapeContent>(&rightToLeft.content)) {
    EXPECT_TRUE(shape->mirrored) << at;
  }
  ASSERT_EQ(rightToLeft.children.size(), leftToRight.children.size()) << at;
  for (std::size_t i = 0; i < leftToRight.children.size(); ++i)
    expectMirroredTwin(leftToRight.children[i], rightToLeft.children[i], width, where);
}

// The project's bundle, but localized into English and Arabic with no Arabic text: an Arabic device runs it
// right to left with every text as in English, so the two layouts are twins. The main bundle while it
// lives.
class ArabicTwinBundle {
 public:
  ArabicTwinBundle() : previous_(platform::ui::Bundle::mainBundlePath()) {
    const std::filesystem::path source = std::filesystem::path(COMPANION_SOURCE_DIR) / "resources";
    std::filesystem::copy(source / "Assets", dir_.path() / "Assets");
    std::filesystem::copy(source / "Fonts", dir_.path() / "Fonts");
    std::ofstream(dir_.path() / "Localizable.xcstrings")
        << R"({"sourceLanguage": "en", "version": "1.0", "strings": {"Unused": {"localizations": {)"
           R"("ar": {"stringUnit": {"state": "translated", "value": "غير مستخدم"}}}}}})";
    platform::ui::Bundle::setMainBundlePath(dir_.path());
  }
  ~ArabicTwinBundle() { platform::ui::Bundle::setMainBundlePath(previous_); }
  ArabicTwinBundle(const ArabicTwinBundle&) = delete;
  ArabicTwinBundle& operator=(const ArabicTwinBundle&) = delete;

 private:
  TempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace testing_support
