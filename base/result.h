// A value or the reason there is none: the one shape of every failure a
// caller is expected to handle. The reason is one line, for a person.
// (C++20 has no <expected>, and the browser's C++ library has none either.)
//
//   base::Result<std::string> ReadFile(const std::string& path);
//   ...
//   if (!bytes) return base::Fail("cannot read " + path + ": " + bytes.error());
//   Use(*bytes);
//
// A caller that must tell causes apart (a missing file from one it may not
// read) asks code(): the system's error number behind the failure, where
// its maker gives one.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace potamop::base {

// The reason of a failure, on its way into a Result of any type.
struct Failure {
  std::string reason;
  int code = 0;  // an errno value (or a number the maker names); 0: none given
};

inline Failure Fail(std::string reason, int code = 0) { return Failure{std::move(reason), code}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value is a Result
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or `fallback` for a failure.
  template <typename U>
  T value_or(U&& fallback) const& {
    return ok() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  // The reason; empty for a value.
  const std::string& error() const { return ok() ? None().reason : std::get<1>(state_).reason; }
  // The error number given with the reason; 0 for a value or none given.
  int code() const { return ok() ? 0 : std::get<1>(state_).code; }
  // The failure as it came, to hand on as a Result of another type.
  const Failure& failure() const { return ok() ? None() : std::get<1>(state_); }

 private:
  static const Failure& None() {
    static const Failure none;
    return none;
  }
  std::variant<T, Failure> state_;
};

// Done, or the reason it was not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return failure_.reason; }
  int code() const { return failure_.code; }
  const Failure& failure() const { return failure_; }

 private:
  Failure failure_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace potamop::base
