// Handling of secrets: unpredictable numbers from the kernel's
// cryptographically strong random source, and comparison of a secret with a
// presented text in a time that does not reveal where they differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/error.h"

namespace base {

// Fills `buf` with `len` random bytes from the kernel's random source
// (getrandom(2)). Fails only when that source is unavailable.
Error random_bytes(void *buf, size_t len);

// A uniformly random number in [1, 2^63 - 1]: positive as a signed 64-bit
// integer.
Error random_positive_int64(int64_t &out);

// True when `presented` equals `secret`. The time taken depends on the
// length of `secret` only, not on the contents of either text or on the
// position of the first difference.
bool secret_equal(const std::string &secret, const std::string &presented);

}  // namespace base
