// Random numbers from the kernel and constant-time comparison of secrets.
#include "base/secret.h"

#include <cerrno>
#include <sys/random.h>

namespace base {

Error random_bytes(void *buf, size_t len) {
  auto *p = static_cast<unsigned char *>(buf);
  while (len > 0) {
    ssize_t n = getrandom(p, len, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno("getrandom", errno);
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return {};
}

Error random_positive_int64(int64_t &out) {
  for (;;) {
    unsigned char b[8];
    if (Error err = random_bytes(b, sizeof b)) return err;
    uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    v &= static_cast<uint64_t>(INT64_MAX);
    if (v != 0) {
      out = static_cast<int64_t>(v);
      return {};
    }
  }
}

bool secret_equal(const std::string &secret, const std::string &presented) {
  // Every byte of the secret is looked at whatever the presented text holds;
  // a length mismatch only adds a bit to the difference.
  const size_t n = secret.size();
  const size_t m = presented.size();
  volatile unsigned char diff = static_cast<unsigned char>(n != m);
  for (size_t i = 0; i < n; ++i) {
    unsigned char p = i < m ? static_cast<unsigned char>(presented[i]) : 0;
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(secret[i]) ^ p));
  }
  return diff == 0;
}

}  // namespace base
