// A value or the reason there is none: the one shape of every failure a
// caller is expected to handle. The reason is one line, for a person.
// (C++20 has no <expected>, and the browser's C++ library has none either.)
//
//   base::Result<std::string> ReadFile(const std::string& path);
//   ...
//   if (!bytes) return base::Fail("cannot read " + path + ": " + bytes.error());
//   Use(*bytes);
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace potamop::base {

// The reason of a failure, on its way into a Result of any type.
struct Failure {
  std::string reason;
};

inline Failure Fail(std::string reason) { return Failure{std::move(reason)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value is a Result
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.reason)) {}  // NOLINT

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

  // The reason; empty for a value.
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_);
  }

 private:
  std::variant<T, std::string> state_;
};

// Done, or the reason it was not.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : reason_(std::move(failure.reason)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return reason_; }

 private:
  std::string reason_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace potamop::base
