/*
 * Converts the lesson activity's fixed attributes and its changing state to and from JSON, giving
 * failures back as values that name the key at fault. Two constant tables pair each key enum with
 * its text; encoding, decoding and diagnostics take the names from there, so a key is spelled in
 * one place. The parse functions turn text into a JSON value and pass it to the decode functions,
 * which check the overall shape first and return at the first failure, so a half-filled struct
 * never reaches the caller. Nothing mutable is shared between calls, so they may come in any
 * order.
 */
#include "lesson_activity/finish_lesson_activity_attributes.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/foundation/json.h"
#include "platform/foundation/unicode.h"

namespace lesson_activity {
namespace {

using Attributes = FinishLessonActivityAttributes;
using AttributesKey = Attributes::CodingKeys;
using State = Attributes::ContentState;
using StateKey = State::CodingKeys;
using platform::Json;

// A new enumerator needs a row here and a larger size. Forgetting the row still compiles, and
// `rawValue` then gives an empty text; a size larger than the rows adds a zeroed pair, which
// `keyOf` would match for an empty text.
constexpr std::array<std::pair<AttributesKey, std::string_view>, 5> kAttributesKeys = {{
    {AttributesKey::bookId, "book_id"},
    {AttributesKey::bookTitle, "book_title"},
    {AttributesKey::bookImageUrlString, "book_image_url_string"},
    {AttributesKey::didHitStreakToday, "did_hit_streak_today"},
    {AttributesKey::currentStreak, "current_streak"},
}};
constexpr std::array<std::pair<StateKey, std::string_view>, 1> kStateKeys = {
    {{StateKey::progress, "progress"}}};

// A linear scan, ample for tables this small. The view returned points into the table's string
// literals, so it stays valid for the whole run and callers may keep it.
template <class Key, std::size_t N>
std::string_view textOf(const std::array<std::pair<Key, std::string_view>, N>& table, Key key) {
  for (const auto& [k, text] : table) {
    if (k == key) return text;
  }
  // Reached when the enum value has no row in the table.
  return {};
}

// The same scan in the other direction, comparing whole texts: "book" does not match "book_id".
template <class Key, std::size_t N>
std::optional<Key> keyOf(const std::array<std::pair<Key, std::string_view>, N>& table,
                         std::string_view text) {
  for (const auto& [k, t] : table) {
    if (t == text) return k;
  }
  return std::nullopt;
}

std::string platformDescription(std::string_view raw) {
  return "CodingKeys(stringValue: \"" + std::string(raw) + "\", intValue: nil)";
}

// The offending value as JSON, cut short so that one line stays readable; ASCII-only, so the cut is safe.
std::string shortForm(const Json& value) {
  // Counts the characters kept before the dots, so a result has at most 43. A string of 50 letters
  // dumps to 52 characters with its quotes; the opening quote and 39 letters remain, then "...".
  constexpr std::size_t kLimit = 40;
  std::string text = value.dump(-1, ' ', /*ensure_ascii=*/true);
  if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
  return text;
}

// The failure converts to whichever `Coded` the caller returns; `readString` takes its `error`
// member instead. With key "progress" and a found value of true the description reads: key
// "progress": expected a number, found true. An empty key stands for the whole value.
platform::Failure<CodingError> wrongType(std::string_view key, std::string_view expected, const Json& found) {
  return {{std::string(key), "expected " + std::string(expected) + ", found " + shortForm(found)}};
}

platform::Failure<CodingError> missingKey(std::string_view key, std::string_view expected) {
  return {{std::string(key), "required key is missing (expected " + std::string(expected) + ")"}};
}

// An empty result means success. `out` is written after both checks have passed, so a failure
// leaves it as it was. Null counts as a wrong type here, unlike for the cover.
std::optional<CodingError> readString(const Json& object, AttributesKey key, std::string& out) {
  const std::string_view name = rawValue(key);
  auto found = object.find(name);
  if (found == object.end()) return missingKey(name, "a string").error;
  if (!found->is_string()) return wrongType(name, "a string", *found).error;
  out = found->get<std::string>();
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(AttributesKey key) { return textOf(kAttributesKeys, key); }
std::string_view rawValue(StateKey key) { return textOf(kStateKeys, key); }

// The key type appears just in the return type, so callers must name it, as in
// `codingKey<AttributesKey>(text)`; it can't be deduced from the argument.
template <>
std::optional<AttributesKey> codingKey(std::string_view text) {
  return keyOf(kAttributesKeys, text);
}
template <>
std::optional<StateKey> codingKey(std::string_view text) {
  return keyOf(kStateKeys, text);
}

std::string description(AttributesKey key) { return platformDescription(rawValue(key)); }
std::string description(StateKey key) { return platformDescription(rawValue(key)); }

// Stops at the first text that fails, and the object built so far is dropped with it.
Coded<Json> encode(const Attributes& attributes) {
  Json object = Json::object();
  const auto putText = [&](AttributesKey key, const std::string& text) -> std::optional<CodingError> {
    // Writing JSON text would throw on invalid UTF-8; refuse it here, where the key is known.
    if (!platform::isValidUtf8(text))
      return CodingError{std::string(rawValue(key)), "text is not valid UTF-8"};
    object[rawValue(key)] = text;
    return std::nullopt;
  };
  if (auto error = putText(AttributesKey::bookId, attributes.bookId)) return platform::Failure{*error};
  if (auto error = putText(AttributesKey::bookTitle, attributes.bookTitle)) return platform::Failure{*error};
  // Absent means no key at all, never null: that is the form the containing app writes.
  if (attributes.bookImageUrlString) {
    // A cover address that is not valid UTF-8 fails the whole encode; it is not treated as absent.
    if (auto error = putText(AttributesKey::bookImageUrlString, *attributes.bookImageUrlString))
      return platform::Failure{*error};
  }
  object[rawValue(AttributesKey::didHitStreakToday)] = attributes.didHitStreakToday;
  object[rawValue(AttributesKey::currentStreak)] = attributes.currentStreak;
  return object;
}

// Finite values are written as they are, with no clamping to 0..1: a progress of 1.5 goes out as
// 1.5.
Coded<Json> encode(const State& state) {
  const std::string_view name = rawValue(StateKey::progress);
  // The JSON library would write null for these, which no reader could take back as a number.
  if (!std::isfinite(state.progress))
    return platform::Failure{CodingError{std::string(name), "a number that JSON can hold is required"}};
  // The inner braces hold a pair whose first item is a string, which makes the library build an
  // object, {"progress": 0.5}, and not a nested array.
  return Json{{name, state.progress}};
}

Coded<Attributes> decodeFinishLessonActivityAttributes(const Json& json) {
  // Tested before any key is looked up, so an array or a bare number is reported as a whole with
  // an empty key, not as a missing "book_id".
  if (!json.is_object()) return wrongType("", "a JSON object", json);
  Attributes attributes;
  // Keys are read in field order, so the first failing one in that order is the one reported.
  if (auto error = readString(json, AttributesKey::bookId, attributes.bookId))
    return platform::Failure{*error};
  if (auto error = readString(json, AttributesKey::bookTitle, attributes.bookTitle))
    return platform::Failure{*error};

  const std::string_view cover = rawValue(AttributesKey::bookImageUrlString);
  // A missing key and a null both leave the optional empty, so null is accepted although `encode`
  // never writes it. The end test must come first, because the iterator can't be dereferenced
  // there.
  if (auto found = json.find(cover); found != json.end() && !found->is_null()) {
    if (!found->is_string()) return wrongType(cover, "a string or null", *found);
    attributes.bookImageUrlString = found->get<std::string>();
  }

  const std::string_view hit = rawValue(AttributesKey::didHitStreakToday);
  auto found = json.find(hit);
  if (found == json.end()) return missingKey(hit, "true or false");
  if (!found->is_boolean()) return wrongType(hit, "true or false", *found);
  attributes.didHitStreakToday = found->get<bool>();

  const std::string_view streak = rawValue(AttributesKey::currentStreak);
  constexpr std::string_view kInteger = "an integer that fits 64 bits";
  found = json.find(streak);
  if (found == json.end()) return missingKey(streak, kInteger);
  // The result is an optional, so the test below asks whether there is a value, not whether it is
  // nonzero: a streak of 0 decodes normally.
  const auto count = platform::jsonInt64(*found);
  if (!count) return wrongType(streak, kInteger, *found);
  attributes.currentStreak = *count;
  return attributes;
}

Coded<State> decodeContentState(const Json& json) {
  if (!json.is_object()) return wrongType("", "a JSON object", json);
  const std::string_view name = rawValue(StateKey::progress);
  auto found = json.find(name);
  if (found == json.end()) return missingKey(name, "a number");
  // As with the streak, a progress of 0 passes the test below. The range is not checked, so views
  // must cope with values outside 0..1.
  const auto progress = platform::jsonNumber(*found);
  if (!progress) return wrongType(name, "a number", *found);
  return State{*progress};
}

// Fails in two stages: broken syntax is reported with an empty key, so its description is the
// reason alone, while errors from decoding pass through unchanged.
Coded<Attributes> parseFinishLessonActivityAttributes(std::string_view utf8) {
  auto json = platform::parseJson(utf8);
  if (!json) return platform::Failure{CodingError{"", "the data is not valid JSON"}};
  return decodeFinishLessonActivityAttributes(*json);
}

Coded<State> parseContentState(std::string_view utf8) {
  auto json = platform::parseJson(utf8);
  if (!json) return platform::Failure{CodingError{"", "the data is not valid JSON"}};
  return decodeContentState(*json);
}

}  // namespace lesson_activity
