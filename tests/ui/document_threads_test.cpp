#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/drawing/renderer.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "tests/ui/layout_support.h"

namespace platform::ui {
namespace {

// Titles in more scripts than Cairo keeps font files open for (ten), each at two sizes: Cairo's shared faces
// were closed by one thread while another subset them for its document.
View manyScripts() {
  const char* titles[] = {
      "Deep Work", "Война и мир",      "שלום עולם",      "مئة عام من العزلة", "गोदान",
      "สี่แผ่นดิน",    "ፍቅር እስከ መቃብር",     "பொன்னியின் செல்வன்", "ვეფხისტყაოსანი",    "Atomic 📚",
      "Ἰλιάς",     "আমার সোনার বাংলা", "Ծաղիկ",
  };
  std::vector<View> lines;
  for (const char* title : titles) {
    lines.push_back(Text::verbatim(title).font(Font::custom("GothamSSm-Book", 11)));
    lines.push_back(Text::verbatim(title).font(Font::custom("GothamSSm-Bold", 15)));
  }
  return VStack(lines);
}

// Workers of a render service draw documents at once, each thread with its own fonts: every SVG and PDF
// comes out whole and byte for byte as one thread alone draws it.
TEST(DocumentThreads, SvgAndPdfDrawnOnManyThreadsAtOnceMatchOneThreadsDrawing) {
  const LayoutResult result = layout(manyScripts(), {400, 800});
  std::set<std::string> files;
  for (const auto* node : ui_test::nodesOfKind(result, LayoutNodeKind::text)) {
    for (const auto& run : std::get<TextContent>(node->content).fonts.runs) files.insert(run.file);
  }
  ASSERT_GT(files.size(), 10u) << "the document no longer needs more font files than Cairo keeps open";
  auto svg = drawing::renderSvgData(result);
  auto pdf = drawing::renderPdfData(result);
  ASSERT_TRUE(svg && pdf);

  constexpr int threads = 6;
  constexpr int rounds = 3;
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> drawing;
  for (int t = 0; t < threads; ++t) {
    drawing.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round) {
        auto drawnSvg = drawing::renderSvgData(result);
        auto drawnPdf = drawing::renderPdfData(result);
        if (!drawnSvg || *drawnSvg != *svg) ++mismatches[t];
        if (!drawnPdf || *drawnPdf != *pdf) ++mismatches[t];
      }
    });
  }
  for (auto& thread : drawing) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(threads, 0));
}

}  // namespace
}  // namespace platform::ui
