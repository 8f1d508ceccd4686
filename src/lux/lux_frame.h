// The frame shared by the lux kernels: the tick counter read at entry when
// timing is on, the slot update at exit, and 64-byte alignment of the
// caller's work buffers. Internal linkage, like the kernels themselves.
#ifndef ZOLMA_LUX_LUX_FRAME_H
#define ZOLMA_LUX_LUX_FRAME_H

#include <cstdint>

#include "lux/lux.h"

namespace luxk {
namespace {

template <class V>
int64_t clock_start(const luxt<V> *lu)
{
  return lu->iparam[1] ? osutil_now() : 0;
}

template <class V>
void clock_stop(luxt<V> *lu, int32_t slot, int64_t start, int64_t work)
{
  if (lu->iparam[1])
    lux_addtimer(lu, slot, static_cast<uint64_t>(osutil_elapsed(start)), 1,
                 static_cast<uint64_t>(work));
}

inline char *align64(void *p)
{
  uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<char *>((u + 63) & ~static_cast<uintptr_t>(63));
}

}  // namespace
}  // namespace luxk

#endif
