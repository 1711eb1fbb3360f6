#pragma once

#include <string>
#include <utility>
#include <variant>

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
class Coded {
 public:
  Coded(T value) : result_(std::move(value)) {}
  Coded(CodingError error) : result_(std::move(error)) {}

  // Whether coding succeeded.
  bool ok() const { return result_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The value; only when `ok()`.
  const T& value() const { return std::get<0>(result_); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }
  // The error; only when not `ok()`.
  const CodingError& error() const { return std::get<1>(result_); }

 private:
  std::variant<T, CodingError> result_;
};

}  // namespace lesson_activity
