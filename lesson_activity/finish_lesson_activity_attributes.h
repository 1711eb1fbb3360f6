#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lesson_activity/coding_error.h"
#include "platform/foundation/json_fwd.h"

namespace lesson_activity {

// What stays fixed for the life of one lesson Live Activity: the book and the streak state when it began.
struct FinishLessonActivityAttributes {
  // The JSON keys of the attributes, in field order; `rawValue` gives each key's text.
  enum class CodingKeys { bookId, bookTitle, bookImageUrlString, didHitStreakToday, currentStreak };

  // What changes while the activity runs.
  struct ContentState {
    // The JSON key of the state.
    enum class CodingKeys { progress };

    // Fraction of the lesson done: 0 nothing, 1 all of it.
    double progress = 0;

    // IEEE comparison: 0.0 equals -0.0 and NaN equals nothing, itself included.
    friend bool operator==(const ContentState& a, const ContentState& b) { return a.progress == b.progress; }
  };

  std::string bookId;
  std::string bookTitle;
  // Address of the cover image; absent shows the logo.
  std::optional<std::string> bookImageUrlString;
  bool didHitStreakToday = false;
  std::int64_t currentStreak = 0;
};

// The JSON key text of a case, such as "book_image_url_string".
std::string_view rawValue(FinishLessonActivityAttributes::CodingKeys key);
std::string_view rawValue(FinishLessonActivityAttributes::ContentState::CodingKeys key);

// The case whose key text is exactly `text` (case-sensitive); none for any other text. Keys have no integer
// form.
template <class Key>
std::optional<Key> codingKey(std::string_view text);
template <>
std::optional<FinishLessonActivityAttributes::CodingKeys> codingKey(std::string_view text);
template <>
std::optional<FinishLessonActivityAttributes::ContentState::CodingKeys> codingKey(std::string_view text);

// The platform's diagnostic form of a key: CodingKeys(stringValue: "book_id", intValue: nil).
std::string description(FinishLessonActivityAttributes::CodingKeys key);
std::string description(FinishLessonActivityAttributes::ContentState::CodingKeys key);

// A JSON object with the snake_case keys; the cover key is left out when there is none (never null). Fails
// only for a text that is not valid UTF-8, which no JSON writer could put out.
Coded<platform::Json> encode(const FinishLessonActivityAttributes& attributes);
// {"progress": number}; fails for NaN or an infinity, which JSON cannot hold.
Coded<platform::Json> encode(const FinishLessonActivityAttributes::ContentState& state);

// Strict, in field order, stopping at the first failing key: strings for the book, a boolean (not 1) for the
// streak flag, an integral number that fits 64 bits (no fraction, not a string) for the streak; a missing or
// null cover is absent, a cover of another type fails. Keys outside the table are ignored.
Coded<FinishLessonActivityAttributes> decodeFinishLessonActivityAttributes(const platform::Json& json);
// Requires "progress" as a JSON number.
Coded<FinishLessonActivityAttributes::ContentState> decodeContentState(const platform::Json& json);

// The same from UTF-8 JSON text; text that is not JSON fails with an empty key.
Coded<FinishLessonActivityAttributes> parseFinishLessonActivityAttributes(std::string_view utf8);
Coded<FinishLessonActivityAttributes::ContentState> parseContentState(std::string_view utf8);

}  // namespace lesson_activity

// Hashes the bit pattern of `progress` with -0.0 folded into 0.0, so that equal states hash alike.
template <>
struct std::hash<lesson_activity::FinishLessonActivityAttributes::ContentState> {
  std::size_t operator()(
      const lesson_activity::FinishLessonActivityAttributes::ContentState& state) const noexcept {
    const double folded = state.progress == 0 ? 0.0 : state.progress;
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(folded));
  }
};
