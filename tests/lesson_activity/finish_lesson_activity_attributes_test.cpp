/*
 * Checks the JSON form of the lesson attributes and of their progress state in both directions.
 * Tables of literal JSON go through the parse functions and are held against either an expected
 * value or the exact error text. Values built in C++ go through `encode`, are dumped to text and
 * are parsed again, so writer and reader are tested against each other. The last tests cover what
 * the round trips lean on: equality and hashing of the state, and the mapping between key cases
 * and key texts.
 */
#include "lesson_activity/finish_lesson_activity_attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "platform/foundation/json.h"

namespace lesson_activity {
namespace {

using Attributes = FinishLessonActivityAttributes;
using State = Attributes::ContentState;

// Compares field by field with EXPECT, so one bad row reports all its differing fields at once.
// `context` carries the row's JSON, since the line number of a failure is the same for all rows. A
// field added to the attributes needs a line here, or the decoding and round-trip tests will pass
// without looking at it.
void expectSame(const Attributes& actual, const Attributes& expected, const std::string& context) {
  EXPECT_EQ(actual.bookId, expected.bookId) << context;
  EXPECT_EQ(actual.bookTitle, expected.bookTitle) << context;
  EXPECT_EQ(actual.bookImageUrlString, expected.bookImageUrlString) << context;
  EXPECT_EQ(actual.didHitStreakToday, expected.didHitStreakToday) << context;
  EXPECT_EQ(actual.currentStreak, expected.currentStreak) << context;
}

// Error texts are compared whole, so a change of wording in the parser has to be repeated in this
// table. Strict means that no type is converted: 1 is not true, and "12" is not 12.
TEST(FinishLessonActivityAttributes, DecodesStrictlyAndNamesTheFirstFailingKey) {
  // The two ends of the 64-bit range. The table decodes both and then steps one past each:
  // 9223372036854775807 is accepted, 9223372036854775808 is refused.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const Attributes deepWork{"b1", "Deep Work", "https://example.test/c.png", true, 12};
  // Shared by the row without the cover key and the row where it is null, which proves that both
  // decode to an empty optional. The second of these also writes the streak as -0, which has to
  // come out as plain 0.
  const Attributes noCover{"b1", "Deep Work", std::nullopt, false, 0};
  struct Case {
    const char* json;
    const char* failure;  // the error's description; null when the input decodes
    // Read only when `failure` is null; the failing rows leave it empty.
    Attributes expected;
  };
  // The found value is printed as the JSON library holds it, which explains the two overflow rows.
  // 9223372036854775808 still appears digit for digit, while -9223372036854775809 has become a
  // double and appears as -9.223372036854776e+18. A missing key has no found part and puts the
  // expected type in brackets instead. Input that is not valid JSON fails before a key is looked
  // at, so its message names none.
  const Case cases[] = {
      {R"({"book_id":"b1","book_title":"Deep Work","book_image_url_string":"https://example.test/c.png",
           "did_hit_streak_today":true,"current_streak":12})",
       nullptr, deepWork},
      {R"({"book_id":"b1","book_title":"Deep Work","did_hit_streak_today":false,"current_streak":0})",
       nullptr, noCover},
      {R"({"book_id":"b1","book_title":"Deep Work","book_image_url_string":null,"did_hit_streak_today":false,
           "current_streak":-0})",
       nullptr, noCover},
      // Keys outside the table, camel-case field names among them, are ignored.
      {R"({"bookId":"x","book_id":"b1","book_title":"Deep Work","book_image_url_string":"https://example.test/c.png",
           "did_hit_streak_today":true,"current_streak":12,"currentStreak":"7","extra":[1,{}]})",
       nullptr, deepWork},
      {R"({"book_id":"","book_title":"","did_hit_streak_today":true,"current_streak":9223372036854775807})",
       nullptr, Attributes{"", "", std::nullopt, true, kMax}},
      {R"({"book_id":"","book_title":"","did_hit_streak_today":true,"current_streak":-9223372036854775808})",
       nullptr, Attributes{"", "", std::nullopt, true, kMin}},
      // Required keys.
      {R"({"book_title":"T","did_hit_streak_today":true,"current_streak":1})",
       R"(key "book_id": required key is missing (expected a string))",
       {}},
      {R"({"book_id":"b","did_hit_streak_today":true,"current_streak":1})",
       R"(key "book_title": required key is missing (expected a string))",
       {}},
      {R"({"book_id":"b","book_title":"T","current_streak":1})",
       R"(key "did_hit_streak_today": required key is missing (expected true or false))",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true})",
       R"(key "current_streak": required key is missing (expected an integer that fits 64 bits))",
       {}},
      {R"({"bookId":"b","bookTitle":"T","didHitStreakToday":true,"currentStreak":1})",
       R"(key "book_id": required key is missing (expected a string))",
       {}},
      // Types.
      {R"({"book_id":5,"book_title":"T","did_hit_streak_today":true,"current_streak":1})",
       R"(key "book_id": expected a string, found 5)",
       {}},
      {R"({"book_id":"b","book_title":null,"did_hit_streak_today":true,"current_streak":1})",
       R"(key "book_title": expected a string, found null)",
       {}},
      {R"({"book_id":"b","book_title":"T","book_image_url_string":5,"did_hit_streak_today":true,"current_streak":1})",
       R"(key "book_image_url_string": expected a string or null, found 5)",
       {}},
      {R"({"book_id":"b","book_title":"T","book_image_url_string":{},"did_hit_streak_today":true,"current_streak":1})",
       R"(key "book_image_url_string": expected a string or null, found {})",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":1,"current_streak":1})",
       R"(key "did_hit_streak_today": expected true or false, found 1)",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":"true","current_streak":1})",
       R"(key "did_hit_streak_today": expected true or false, found "true")",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":1.5})",
       R"(key "current_streak": expected an integer that fits 64 bits, found 1.5)",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":"12"})",
       R"(key "current_streak": expected an integer that fits 64 bits, found "12")",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":9223372036854775808})",
       R"(key "current_streak": expected an integer that fits 64 bits, found 9223372036854775808)",
       {}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":-9223372036854775809})",
       R"(key "current_streak": expected an integer that fits 64 bits, found -9.223372036854776e+18)",
       {}},
      // Number formatting is the producer's choice: a whole number written with a fraction part or an
      // exponent is that integer; only a real fraction or a value out of range fails.
      {R"({"book_id":"b1","book_title":"Deep Work","did_hit_streak_today":false,"current_streak":12.0})",
       nullptr, Attributes{"b1", "Deep Work", std::nullopt, false, 12}},
      {R"({"book_id":"b1","book_title":"Deep Work","did_hit_streak_today":false,"current_streak":1e2})",
       nullptr, Attributes{"b1", "Deep Work", std::nullopt, false, 100}},
      {R"({"book_id":"b","book_title":"T","did_hit_streak_today":true,"current_streak":9.3e18})",
       R"(key "current_streak": expected an integer that fits 64 bits, found 9.3e+18)",
       {}},
      // Keys are read in field order: the title fails before the streak does.
      {R"({"book_id":"b","did_hit_streak_today":1,"current_streak":"x"})",
       R"(key "book_title": required key is missing (expected a string))",
       {}},
      // A long offending value is cut short in the message.
      {R"({"book_id":["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"]})",
       R"(key "book_id": expected a string, found ["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...)",
       {}},
      // The value as a whole.
      {R"([{"book_id":"b"}])", R"(expected a JSON object, found [{"book_id":"b"}])", {}},
      {R"(null)", R"(expected a JSON object, found null)", {}},
      {R"({"book_id":"b",)", "the data is not valid JSON", {}},
      {"{\"book_id\":\"\xFF\"}", "the data is not valid JSON", {}},
  };
  for (const Case& c : cases) {
    const auto decoded = parseFinishLessonActivityAttributes(c.json);
    if (c.failure) {
      // ASSERT rather than EXPECT, because the next line reads the error, which exists only if
      // decoding failed. It also ends the test at this row, so later rows go unreported until this
      // one passes.
      ASSERT_FALSE(decoded) << c.json;
      EXPECT_EQ(decoded.error().description(), c.failure) << c.json;
    } else {
      // The streamed text is evaluated only when the assertion fails, so `error()` is not called
      // on a successful result here.
      ASSERT_TRUE(decoded) << c.json << ": " << decoded.error().description();
      expectSame(*decoded, c.expected, c.json);
    }
  }
}

// Writes values out and reads them back, which catches a key spelled differently in the encoder
// and the parser.
TEST(FinishLessonActivityAttributes, EncodingRoundTripsAndLeavesAnAbsentCoverOut) {
  // The second title mixes two-byte and four-byte UTF-8 characters with quotation marks, so it
  // needs both correct escaping and untouched bytes. The streaks include both ends of the 64-bit
  // range, which would lose digits if they passed through a double.
  const Attributes cases[] = {
      {"b1", "Deep Work", "https://example.test/c.png", true, 12},
      {"b2", "\xC3\x86sop \xF0\x9F\x93\x9A \"quoted\"", std::nullopt, false, 0},
      {"", "", std::nullopt, true, std::numeric_limits<std::int64_t>::min()},
      {"b3", "T", "", false,
       std::numeric_limits<std::int64_t>::max()},  // an empty cover is present, not absent
  };
  for (const Attributes& attributes : cases) {
    const auto encoded = encode(attributes);
    ASSERT_TRUE(encoded) << encoded.error().description();
    // Counting the keys shows that an absent cover is left out rather than written as null: four
    // keys without it, five with it. The parser accepts both forms, so the round trip alone could
    // not tell them apart.
    EXPECT_EQ(encoded->size(), attributes.bookImageUrlString ? 5u : 4u) << encoded->dump();
    EXPECT_EQ(encoded->contains("book_image_url_string"), attributes.bookImageUrlString.has_value());
    // Goes through the dumped text and not the JSON object, so escaping and number formatting are
    // part of the round trip.
    const auto decoded = parseFinishLessonActivityAttributes(encoded->dump());
    ASSERT_TRUE(decoded) << decoded.error().description();
    expectSame(*decoded, attributes, encoded->dump());
  }
  // Text that is not UTF-8 could not be written out as JSON; the key is named instead of throwing later.
  Attributes bad{"b", "T\xFF", std::nullopt, false, 1};
  // The byte 0xFF occurs nowhere in UTF-8. The other fields are valid, so the error has to name
  // the title.
  EXPECT_EQ(encode(bad).error(), (EncodingError{"book_title", "text is not valid UTF-8"}));
}

// The state has one key and takes any JSON number for it, whole numbers included, but no string,
// null or boolean.
TEST(ContentState, DecodesANumberAndRoundTrips) {
  struct Case {
    const char* json;
    const char* failure;
    double progress;
  };
  // 1e999 is too large for a double and is refused while the text is parsed, so its message is the
  // one for invalid JSON and does not name `progress`.
  const Case cases[] = {
      {R"({"progress":0.5})", nullptr, 0.5},
      {R"({"progress":1})", nullptr, 1},
      {R"({"progress":1.2,"extra":true})", nullptr, 1.2},  // out-of-range values are for the views to clamp
      {R"({"progress":-0.1})", nullptr, -0.1},
      {R"({})", R"(key "progress": required key is missing (expected a number))", 0},
      {R"({"progress":"0.5"})", R"(key "progress": expected a number, found "0.5")", 0},
      {R"({"progress":null})", R"(key "progress": expected a number, found null)", 0},
      {R"({"progress":true})", R"(key "progress": expected a number, found true)", 0},
      {R"({"progress":1e999})", "the data is not valid JSON", 0},
      {R"(0.5)", "expected a JSON object, found 0.5", 0},
  };
  for (const Case& c : cases) {
    const auto decoded = parseContentState(c.json);
    if (c.failure) {
      ASSERT_FALSE(decoded) << c.json;
      EXPECT_EQ(decoded.error().description(), c.failure) << c.json;
    } else {
      ASSERT_TRUE(decoded) << c.json << ": " << decoded.error().description();
      // Exact comparison is fine here: the C++ literal and the JSON text of a row both convert to
      // the nearest double, so 1.2 gives the same bits on either side.
      EXPECT_EQ(decoded->progress, c.progress) << c.json;
    }
  }
  // Values that a careless number format would damage: a negative zero loses its sign, 1.0 / 3
  // loses its last digits, and 5e-324, the smallest positive double, drops to zero.
  for (double progress : {0.0, -0.0, 0.1, 1.0 / 3, 1.2, 5e-324}) {
    const auto encoded = encode(State{progress});
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->size(), 1u);
    const auto decoded = parseContentState(encoded->dump());
    ASSERT_TRUE(decoded) << encoded->dump();
    // Compares bits because 0.0 == -0.0 is true, so a lost sign would pass an ordinary comparison.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decoded->progress), std::bit_cast<std::uint64_t>(progress));
  }
  // JSON cannot hold these; the JSON library would have written null.
  for (double progress : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    // NaN and infinity are reported against the key, in the same way as the badly encoded title
    // above.
    EXPECT_EQ(encode(State{progress}).error().key, "progress");
  }
}

// Equal states must have equal hashes, or unordered containers break. The two zeros are where that
// is easy to lose: they compare equal but differ in the sign bit, so hashing the raw bits would
// separate them.
TEST(ContentState, EqualityAndHashFollowIeeeWithNegativeZeroFolded) {
  const std::hash<State> hash;
  EXPECT_EQ(State{0.5}, State{0.5});
  EXPECT_EQ(hash(State{0.5}), hash(State{0.5}));
  EXPECT_NE(State{0.5}, State{0.25});
  EXPECT_EQ(State{0.0}, State{-0.0});
  EXPECT_EQ(hash(State{0.0}), hash(State{-0.0}));
  const State nan{std::nan("")};
  // The same object stands on both sides, so a shortcut that compares addresses, or a comparison
  // of bits, would fail here.
  EXPECT_NE(nan, nan);
  // Three states go in and two remain, because 0.0 and -0.0 fold into one entry. That takes both
  // the equality and the hash checked above.
  const std::unordered_set<State> states{State{0.0}, State{-0.0}, State{1.0}};
  EXPECT_EQ(states.size(), 2u);
}

// The key texts are the wire format. Renaming one changes what is read and written, even if
// encoder and parser still agree with each other.
TEST(CodingKeys, MapCasesToKeyTextsAndBack) {
  using Key = Attributes::CodingKeys;
  // Each pair is checked in both directions below; a new key case needs a row here to be covered.
  const std::pair<Key, const char*> keys[] = {
      {Key::bookId, "book_id"},
      {Key::bookTitle, "book_title"},
      {Key::bookImageUrlString, "book_image_url_string"},
      {Key::didHitStreakToday, "did_hit_streak_today"},
      {Key::currentStreak, "current_streak"},
  };
  for (const auto& [key, text] : keys) {
    EXPECT_EQ(rawValue(key), text);
    EXPECT_EQ(codingKey<Key>(text), key) << text;
  }
  EXPECT_EQ(rawValue(State::CodingKeys::progress), "progress");
  EXPECT_EQ(codingKey<State::CodingKeys>("progress"), State::CodingKeys::progress);
  // Lookup is by exact text. A field name, another letter case, a trailing space, an empty string,
  // an index and the state's own key all give no key instead of a near match.
  for (const char* other : {"bookId", "BOOK_ID", "book_id ", "", "0", "progress"}) {
    EXPECT_EQ(codingKey<Key>(other), std::nullopt) << other;
  }
  // The two key sets stay apart: a text known to the attributes means nothing to the state.
  EXPECT_EQ(codingKey<State::CodingKeys>("book_id"), std::nullopt);
  EXPECT_EQ(description(Key::bookId), R"(CodingKeys(stringValue: "book_id", intValue: nil))");
}

}  // namespace
}  // namespace lesson_activity
