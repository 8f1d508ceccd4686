// Error values: fixed kinds with their texts, or a kind with its own text.
#include "base/error.h"

#include <cstring>

namespace base {

Error::Error(const ErrorKind &kind, std::string text, std::string res)
    : kind_(&kind), detail_(std::make_shared<Detail>(Detail{std::move(text), std::move(res)})) {}

Error Error::from_errno(const std::string &prefix, int errnum) {
  char buf[256];
  const char *msg = strerror_r(errnum, buf, sizeof buf);
  return system(prefix.empty() ? std::string(msg) : prefix + ": " + msg);
}

std::string Error::text() const {
  if (!kind_) return "<nil>";
  if (detail_) return detail_->text;
  return kind_->text;
}

const std::string &Error::res() const {
  static const std::string empty;
  return detail_ ? detail_->res : empty;
}

}  // namespace base
