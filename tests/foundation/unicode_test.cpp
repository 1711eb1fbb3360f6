#include "platform/foundation/unicode.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The rule JSON writers apply to text (RFC 3629), so that encoding never meets what it must refuse.
TEST(IsValidUtf8, WellFormedSequencesOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x93\x9A",
       true},  // 2-, 3- and 4-byte forms
      {std::string("nul \0 inside", 12), true},
      {"\xEF\xBF\xBF", true},       // U+FFFF, a noncharacter but well-formed
      {"\xC3", false},              // truncated
      {"\x80", false},              // stray continuation byte
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // a surrogate (U+D800)
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"ok \xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

// Outside text in a debug line: nothing in it may steer the terminal or start a new line.
TEST(EscapingControlCharacters, ControlsAndBrokenBytesBecomeVisibleEscapes) {
  struct Case {
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"plain \u2192 text, \xC3\xBC and \xF0\x9F\x93\x9A",
       "plain \u2192 text, \xC3\xBC and \xF0\x9F\x93\x9A"},
      {"red\x1B[31m!\x07", "red\\x1B[31m!\\x07"},
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7F", "del\\x7F"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\u009B2J"},                    // a C1 control, written in UTF-8
      {"cut \xE2\x82", "cut \\xE2\\x82"},  // ill-formed bytes one by one
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapingControlCharacters(c.text), c.printed) << testing::PrintToString(c.text);
  }
}

// Clusters keep a base with its marks and a whole emoji sequence, and name the script of their letter.
TEST(GraphemeClusters, BaseAndMarksAndEmojiSequencesStayWhole) {
  std::string text = "பு 👨‍👩‍👧!";
  std::vector<GraphemeCluster> clusters = graphemeClusters(text);
  ASSERT_EQ(clusters.size(), 4u);
  EXPECT_EQ(text.substr(clusters[0].start, clusters[0].end), "பு");
  EXPECT_EQ(clusters[0].script, "Taml");
  EXPECT_EQ(clusters[0].scriptName, "Tamil");
  EXPECT_EQ(clusters[1].script, "Zyyy");
  EXPECT_EQ(text.substr(clusters[2].start, clusters[2].end - clusters[2].start), "👨‍👩‍👧");
  EXPECT_EQ(clusters[3].end, text.size());
  EXPECT_TRUE(graphemeClusters("").empty());
}

// Line breaks by the Unicode rules: after spaces and hyphens, between ideographs, between Thai words by
// dictionary, never inside a word; the text's end is always the last opportunity.
TEST(LineBreakOpportunities, FollowTheUnicodeRulesNotSpaces) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"Your Streak", {"Your ", "Streak"}},   {"well-known", {"well-", "known"}},
      {"学习中文", {"学", "习", "中", "文"}}, {"สวัสดีตอนเช้า", {"สวัสดี", "ตอน", "เช้า"}},
      {"one\ntwo", {"one\n", "two"}},         {"", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end : lineBreakOpportunities(c.text, "en_US")) {
      pieces.push_back(c.text.substr(start, end - start));
      start = end;
    }
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

}  // namespace
}  // namespace platform
