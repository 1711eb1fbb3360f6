#pragma once

#include <string>

#include "platform/foundation/result.h"

namespace lesson_activity {

// Why coding a value failed: the key at which it stopped (empty for the value as a whole) and what was wrong.
struct CodingError {
  std::string key;
  std::string reason;

  // One line for people, such as: key "current_streak": expected an integer that fits 64 bits, found 1.5
  std::string description() const { return key.empty() ? reason : "key \"" + key + "\": " + reason; }

  friend bool operator==(const CodingError&, const CodingError&) = default;
};

// The decoder's error, passed on unchanged by a failed decode.
using DecodingError = CodingError;
// The encoder's error, passed on by a failed encode.
using EncodingError = CodingError;

// The value that coding produced, or the error that stopped it.
template <class T>
using Coded = platform::Result<T, CodingError>;

}  // namespace lesson_activity
