// Error values shared by every subsystem. Nothing is thrown across subsystem
// boundaries: operations return Status (no value) or Result<T>.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lx {

// An error is the text the user sees, plus the errors it wraps. A wrapping error's
// text already contains the cause's text (for example "prefix: cause"); the causes
// stay reachable for callers that inspect them.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& text() const { return message_; }

  // "<prefix><cause text>", keeping the cause. Example: wrap("a: ", e) -> "a: e".
  static Error wrap(std::string prefix, Error cause);
  // Two errors joined as two lines, both kept as causes.
  static Error join(Error first, Error second);
  // An operating-system error in the form "<op> <path>: <strerror(err)>".
  static Error fromErrno(const std::string& op, const std::string& path, int err);

  const std::vector<std::shared_ptr<const Error>>& causes() const { return causes_; }
  // The first wrapped error, or nullptr.
  const Error* cause() const { return causes_.empty() ? nullptr : causes_.front().get(); }
  // errno of an operating-system error (0 when not one).
  int sysErrno() const { return errno_; }
  // True when this error or any error it wraps carries the given errno.
  bool hasErrno(int err) const;

 private:
  std::string message_;
  std::vector<std::shared_ptr<const Error>> causes_;
  int errno_ = 0;
};

// Success is an empty Status.
using Status = std::optional<Error>;

template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace lx
