// Small pieces shared inside this module by the reduction families of the
// doubleton, bulk, pair, solved-constraint and affine conic sources and their
// undo steps:
//  - scratch blocks from the presolve object's first buffer environment,
//    given back when their holder goes out of scope (an unavailable block is
//    reported by ok() and becomes result 1 of the caller);
//  - the shift of a constraint's bounds by its key;
//  - the split of a dual value onto the lower and upper bound duals;
//  - the 32-bit fit of an index that a record stores.
// Only sources of src/prslv include it.
#ifndef ZOLMA_PRSLV_PRLOG_UTIL_H
#define ZOLMA_PRSLV_PRLOG_UTIL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "cpub/bufenv.h"
#include "prslv/prslv.h"

// n entries of T, zero-filled when asked; n = 0 takes one entry.
template <class T>
class prslv_scratch {
 public:
  prslv_scratch(bufenv *buffers, int64_t n, bool zeroed = false) : buffers_(buffers)
  {
    size_t count = static_cast<size_t>(std::max<int64_t>(n, 1));
    ptr_ = static_cast<T *>(bufenv_alloc("be", __LINE__, buffers, count * sizeof(T)));
    if (ptr_ && zeroed) std::fill(ptr_, ptr_ + count, T());
  }
  ~prslv_scratch()
  {
    if (!ptr_) return;
    void *raw = ptr_;
    bufenv_free("be", __LINE__, buffers_, &raw);
  }
  prslv_scratch(const prslv_scratch &) = delete;
  prslv_scratch &operator=(const prslv_scratch &) = delete;

  bool ok() const { return ptr_ != nullptr; }
  T *get() const { return ptr_; }
  T &operator[](int64_t i) const { return ptr_[i]; }

 private:
  bufenv *buffers_;
  T *ptr_ = nullptr;
};

// Moves the bounds that key bk has by d.
inline void prslv_shiftbounds(int32_t bk, double *bl, double *bu, double d)
{
  if (prslv_haslower(bk)) *bl += d;
  if (prslv_hasupper(bk)) *bu += d;
}

// Adds the dual value t to the bound duals: its negative part to the lower
// one, its positive part to the upper one.
inline void prslv_splitdual(double t, double *sl, double *su)
{
  *sl += std::max(-t, 0.0);
  *su += std::max(t, 0.0);
}

inline bool prslv_fits32(int64_t v)
{
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

#endif
