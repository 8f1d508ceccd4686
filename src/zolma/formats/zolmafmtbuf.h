// Work arrays of the file-format readers and writers: a zero-filled array
// of plain values allocated through a system environment, released when it
// goes out of scope (also while an exception passes). An allocation that
// fails, or a size that no allocation can hold, raises std::bad_alloc.
#ifndef ZOLMA_ZOLMA_ZOLMAFMTBUF_H
#define ZOLMA_ZOLMA_ZOLMAFMTBUF_H

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "cpub/sysenv.h"

template <class T>
class zolmafmt_array {
public:
  zolmafmt_array(sysenvt *env, int64_t n) : env_(env) { resize(n); }
  ~zolmafmt_array() { SYSENV_FREE(env_, data_); }
  zolmafmt_array(const zolmafmt_array &) = delete;
  zolmafmt_array &operator=(const zolmafmt_array &) = delete;

  // Makes the array hold n values, all zero (the old values are dropped).
  void resize(int64_t n)
  {
    if (n < 0 || static_cast<uint64_t>(n) > UINT64_MAX / 2 / sizeof(T)) throw std::bad_alloc();
    SYSENV_FREE(env_, data_);
    data_ = nullptr;
    size_ = 0;
    if (n == 0) return;
    data_ = static_cast<T *>(sysenv_calloc(env_, __FILE__, __LINE__, static_cast<uint64_t>(n),
                                           sizeof(T)));
    if (!data_) throw std::bad_alloc();
    size_ = n;
  }
  // Grows to at least n values keeping the old ones; new values are zero.
  void grow(int64_t n)
  {
    if (n <= size_) return;
    zolmafmt_array<T> bigger(env_, n);
    if (size_ > 0) std::memcpy(bigger.data_, data_, static_cast<size_t>(size_) * sizeof(T));
    std::swap(data_, bigger.data_);
    std::swap(size_, bigger.size_);
  }

  // Sets every value to zero, keeping the size.
  void clear() noexcept
  {
    if (size_ > 0) std::memset(data_, 0, static_cast<size_t>(size_) * sizeof(T));
  }

  T *data() const noexcept { return data_; }
  int64_t size() const noexcept { return size_; }
  uint64_t bytes() const noexcept { return static_cast<uint64_t>(size_) * sizeof(T); }
  T &operator[](int64_t i) const noexcept { return data_[i]; }

private:
  sysenvt *env_;
  T *data_ = nullptr;
  int64_t size_ = 0;
};

#endif
