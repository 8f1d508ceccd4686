// Error values of the server: a null value means success; every failure is
// either one of the fixed kinds below (compared by identity, with a fixed
// text) or a kind with a text of its own (operating-system failures, the
// worker's refusal of a task file).
#pragma once

#include <memory>
#include <string>

namespace base {

// A fixed error kind. Each kind is one object; errors are compared by the
// address of their kind.
struct ErrorKind {
  const char *text;
};

// End of a byte stream: its own condition, distinct from every failure.
inline constexpr ErrorKind kEOF{"EOF"};
// A failure reported by the operating system or a library, text attached.
inline constexpr ErrorKind kSystemError{"system error"};

class Error {
 public:
  Error() = default;
  Error(const ErrorKind &kind) : kind_(&kind) {}  // NOLINT: fixed errors convert implicitly
  // An error of the given kind whose text replaces the kind's text; `res`
  // carries a response-code name where the kind needs one.
  Error(const ErrorKind &kind, std::string text, std::string res = {});

  static Error system(std::string text) { return Error(kSystemError, std::move(text)); }
  // "<prefix>: <strerror(errnum)>".
  static Error from_errno(const std::string &prefix, int errnum);

  explicit operator bool() const { return kind_ != nullptr; }
  bool is(const ErrorKind &kind) const { return kind_ == &kind; }
  bool eof() const { return kind_ == &kEOF; }
  // The error's text, "<nil>" for no error.
  std::string text() const;
  const std::string &res() const;

 private:
  struct Detail {
    std::string text;
    std::string res;
  };
  const ErrorKind *kind_ = nullptr;
  std::shared_ptr<const Detail> detail_;
};

}  // namespace base
