#include "platform/ui/text_layout.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Fake metrics at size 10: every character 5 wide, lines 12 apart.
TEST(TextLayout, WrapLimitScaleTruncate) {
  struct Case {
    const char* name;
    std::string text;
    ProposedSize proposal;
    std::optional<int> lineLimit;
    double minimumScaleFactor;
    std::string shown;
    Size bounds;
  };
  const std::vector<Case> cases = {
      {"ideal: one line",
       "Hello world",
       ProposedSize::unspecified(),
       std::nullopt,
       1,
       "Hello world",
       {55, 12}},
      {"infinite width: one line",
       "Hello world",
       {infinity, infinity},
       std::nullopt,
       1,
       "Hello world",
       {55, 12}},
      {"wraps at the word boundary",
       "Hello world",
       {30.0, std::nullopt},
       std::nullopt,
       1,
       "Hello\nworld",
       {25, 24}},
      {"line limit truncates the last line",
       "Hello world",
       {30.0, std::nullopt},
       1,
       1,
       "Hello\u2026",
       {30, 12}},
      {"line limit below 1 acts as 1", "Hello world", {30.0, std::nullopt}, 0, 1, "Hello\u2026", {30, 12}},
      {"height keeps the lines that fit",
       "Hello world",
       {30.0, 12.0},
       std::nullopt,
       1,
       "Hello\u2026",
       {30, 12}},
      {"a word wider than the line breaks inside",
       "abcdefghij",
       {20.0, std::nullopt},
       std::nullopt,
       1,
       "abcd\nefgh\nij",
       {20, 36}},
      {"fits: no truncation", "Hi", {100.0, 100.0}, 1, 1, "Hi", {10, 12}},
      {"very narrow: ellipsis only", "Hello", {4.0, std::nullopt}, 1, 1, "\u2026", {5, 12}},
      {"empty text is empty", "", {100.0, 100.0}, std::nullopt, 1, "", {0, 0}},
      {"explicit newline with limit", "one\ntwo", ProposedSize::unspecified(), 1, 1, "one\u2026", {20, 12}},
      // Lines break where the Unicode line-breaking rules allow, not only at spaces: an unspaced Chinese or
      // Thai line wraps at full size instead of counting as one word too wide and shrinking.
      {"unspaced ideographs wrap at full size",
       "我们每天学习一点点新东西",
       {25.0, std::nullopt},
       3,
       0.5,
       "我们每天学\n习一点点新\n东西",
       {25, 36}},
      {"unspaced Thai wraps between words",
       "สวัสดีตอนเช้า",
       {40.0, std::nullopt},
       3,
       0.5,
       "สวัสดี\nตอนเช้า",
       {35, 24}},
      {"a hyphen is a break opportunity",
       "well-known",
       {30.0, std::nullopt},
       2,
       0.5,
       "well-\nknown",
       {25, 24}},
  };
  FixedAdvanceTextMeasurer measurer;
  for (const auto& c : cases) {
    TextRequest request{c.text, "Fake", 10, c.lineLimit, c.minimumScaleFactor};
    TextLayoutResult result = layoutText(measurer, request, c.proposal);
    std::string shown;
    for (std::size_t i = 0; i < result.lines.size(); ++i) shown += (i ? "\n" : "") + result.lines[i].text;
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_NEAR(result.bounds.width, c.bounds.width, 1e-9) << c.name;
    EXPECT_NEAR(result.bounds.height, c.bounds.height, 1e-9) << c.name;
  }
}

TEST(TextLayout, ScalesDownBeforeTruncating) {
  FixedAdvanceTextMeasurer measurer;
  // 11 characters fit 30 points at 30 / 55 of the size: above the floor 0.5, so no truncation.
  TextLayoutResult scaled = layoutText(measurer, {"Hello world", "Fake", 10, 1, 0.5}, {30.0, std::nullopt});
  ASSERT_EQ(scaled.lines.size(), 1u);
  EXPECT_EQ(scaled.lines[0].text, "Hello world");
  EXPECT_NEAR(scaled.size, 10 * 30.0 / 55, 0.01);
  EXPECT_LE(scaled.bounds.width, 30 + 1e-9);
  EXPECT_FALSE(scaled.truncated);
  // Below the floor: shrink to the floor, then truncate.
  TextLayoutResult truncated =
      layoutText(measurer, {"Hello world", "Fake", 10, 1, 0.5}, {20.0, std::nullopt});
  EXPECT_TRUE(truncated.truncated);
  EXPECT_NEAR(truncated.size, 5, 1e-9);
  EXPECT_EQ(truncated.lines[0].text, "Hello w\u2026");
  // A minimum scale factor of 1 never shrinks (the lock-screen title).
  TextLayoutResult kept = layoutText(measurer, {"Hello world", "Fake", 10, 1, 1}, {30.0, std::nullopt});
  EXPECT_EQ(kept.size, 10);
  // Twelve ideographs are twelve break opportunities, not one word 120 wide: at full size they wrap into
  // three lines of 50, where treating them as one word shrank them to size 10 on two.
  TextLayoutResult ideographs =
      layoutText(measurer, {"我们每天学习一点点新东西", "Fake", 20, 3, 0.5}, {50.0, std::nullopt});
  EXPECT_EQ(ideographs.size, 20);
  EXPECT_EQ(ideographs.lines.size(), 3u);
  EXPECT_FALSE(ideographs.truncated);
}

// Re-laying out at the size a text chose gives the same lines: parents place what they measured.
TEST(TextLayout, ChosenSizeIsStableSweep) {
  FixedAdvanceTextMeasurer measurer;
  TextRequest request{"The quick brown fox jumps over the lazy dog", "Fake", 10, 3, 1};
  for (int width = 0; width <= 240; width += 3) {
    TextLayoutResult first = layoutText(measurer, request, {static_cast<double>(width), std::nullopt});
    TextLayoutResult again = layoutText(measurer, request, {first.bounds.width, first.bounds.height});
    ASSERT_EQ(first.lines.size(), again.lines.size()) << width;
    for (std::size_t i = 0; i < first.lines.size(); ++i)
      EXPECT_EQ(first.lines[i].text, again.lines[i].text) << width;
    EXPECT_LE(first.lines.size(), 3u);
  }
}

// Counts the bytes of text handed to the metrics: the work a layout does.
class CountingMeasurer final : public FixedAdvanceTextMeasurer {
 public:
  std::vector<LineRange> breakLines(std::string_view text, const std::string& face, double size,
                                    std::optional<double> maxWidth) override {
    bytes += text.size();
    return FixedAdvanceTextMeasurer::breakLines(text, face, size, maxWidth);
  }
  double lineWidth(std::string_view line, const std::string& face, double size) override {
    bytes += line.size();
    return FixedAdvanceTextMeasurer::lineWidth(line, face, size);
  }
  std::size_t bytes = 0;
};

// A text with a line limit (or a height) costs what it shows: a title a hundred times longer is measured
// over exactly as many bytes and shows exactly the same lines.
TEST(TextLayout, LimitedTextCostsWhatItShowsNotWhatItHides) {
  struct Case {
    const char* name;
    std::string unit;  // repeated to make the title
    std::optional<int> lineLimit;
    ProposedSize proposal;
    double minimumScaleFactor;
  };
  const std::vector<Case> cases = {
      {"letters without a space, one line", "abcdefghij", 1, {100.0, std::nullopt}, 1},
      {"words, two lines", "word ", 2, {100.0, std::nullopt}, 1},
      {"words, shrinking first", "word ", 1, {100.0, std::nullopt}, 0.5},
      {"no limit but the height", "word ", std::nullopt, {100.0, 30.0}, 1},
      {"no width: lines end at newlines", "a line\n", 2, ProposedSize::unspecified(), 1},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> bytes;
    std::vector<std::string> shown;
    for (int repeats : {400, 4000, 40000}) {
      std::string title;
      for (int i = 0; i < repeats; ++i) title += c.unit;
      CountingMeasurer measurer;
      TextLayoutResult result =
          layoutText(measurer, {title, "Fake", 10, c.lineLimit, c.minimumScaleFactor}, c.proposal);
      EXPECT_TRUE(result.truncated) << c.name;
      bytes.push_back(measurer.bytes);
      std::string lines;
      for (const auto& line : result.lines) lines += line.text + "|";
      shown.push_back(lines);
    }
    EXPECT_EQ(bytes[1], bytes[0]) << c.name;
    EXPECT_EQ(bytes[2], bytes[0]) << c.name;
    EXPECT_EQ(shown[1], shown[0]) << c.name;
    EXPECT_EQ(shown[2], shown[0]) << c.name;
  }
}

}  // namespace
}  // namespace platform::ui
