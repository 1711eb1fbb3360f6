#pragma once

// The one value-or-error type of the code base: what `std::expected` gives in C++23, kept to the few members
// we use, so that a later move to the standard type is a rename.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// The error side of a `Result`, spelled at the return: `return Failure{CodingError{...}};`. A separate type
// keeps `Result<std::string, std::string>` unambiguous.
template <class E>
struct Failure {
  E error;
};
template <class E>
Failure(E) -> Failure<E>;

template <class U>
inline constexpr bool kIsFailure = false;
template <class E>
inline constexpr bool kIsFailure<Failure<E>> = true;

// A value of type T, or the error E that stopped it.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  using ValueType = T;
  using ErrorType = E;

  // Implicit on purpose, as std::expected's are: `return value;` and `return Failure{error};` read best.
  // NOLINTBEGIN(google-explicit-constructor)
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Any value T is made from, so `return text;` works for a Result<std::string, E>.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result> && !kIsFailure<std::remove_cvref_t<U>>)
      Result(U&& value)
      : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(Failure<G> failure)
      : state_(std::in_place_index<1>, E(std::move(failure.error))) {}
  // NOLINTEND(google-explicit-constructor)

  // Whether there is a value.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when `ok()`.
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  // The value, or `fallback` when there is none.
  T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

  // The error; only when not `ok()`.
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success that carries nothing, or the error E that stopped it: `return {};` and `return Failure{error};`.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using ValueType = void;
  using ErrorType = E;

  Result() = default;
  // NOLINTBEGIN(google-explicit-constructor)
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(Failure<G> failure)
      : error_(std::in_place, E(std::move(failure.error))) {}
  // NOLINTEND(google-explicit-constructor)

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The error; only when not `ok()`.
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace platform
