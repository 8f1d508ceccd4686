// Fault injection through the memory manager's allocation limit.
#ifndef ZOLMA_TESTS_SHORTMEM_H
#define ZOLMA_TESTS_SHORTMEM_H

#include <cstdint>

#include "cpub/memman.h"

// The number of blocks the memory manager has handed out so far: the limit
// at which the next allocation still succeeds.
inline int64_t shortmem_blocksmade(memman *mm)
{
  for (int64_t limit = 0;; ++limit) {
    mm->alloclimit = limit;
    if (void *p = memman_alloc(__FILE__, __LINE__, mm, 1, 1)) {
      memman_free(__FILE__, __LINE__, mm, p);
      mm->alloclimit = -1;
      return limit;
    }
  }
}

#endif
