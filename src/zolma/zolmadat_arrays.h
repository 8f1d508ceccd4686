// Per-item arrays of a task: allocation at a capacity (none for capacity 0),
// replacement keeping the live entries, release, and a removal order
// applied in place. Internal to the task data code.
#ifndef ZOLMA_ZOLMA_ZOLMADAT_ARRAYS_H
#define ZOLMA_ZOLMA_ZOLMADAT_ARRAYS_H

#include <algorithm>
#include <cstdint>

#include "cpub/sysenv.h"
#include "zolma/zolmatask.h"

// n entries (contents undefined), null for n <= 0 or when memory is short.
template <class T>
T *zolmadat_alloc(zlmtaskt *task, int64_t n)
{
  return n > 0 ? SYSENV_ALLOC(task->sys, static_cast<size_t>(n), T) : nullptr;
}

template <class T>
T *zolmadat_calloc(zlmtaskt *task, int64_t n)
{
  return n > 0 ? SYSENV_CALLOC(task->sys, static_cast<size_t>(n), T) : nullptr;
}

// Whether an array meant to hold n entries was obtained.
template <class T>
bool zolmadat_got(const T *p, int64_t n)
{
  return n <= 0 || p != nullptr;
}

template <class T>
void zolmadat_release(zlmtaskt *task, T *&p)
{
  if (p) SYSENV_FREE(task->sys, p);
  p = nullptr;
}

// The first keep entries of old move into fresh, which takes old's place.
template <class T>
void zolmadat_install(zlmtaskt *task, T *&old, T *fresh, int64_t keep)
{
  if (keep > 0) std::copy(old, old + keep, fresh);
  zolmadat_release(task, old);
  old = fresh;
}

// a[k] becomes the old a[perm[k]] for k < n; work holds n entries.
template <class T>
void zolmadat_permute(int32_t n, T *a, const int32_t *perm, T *work)
{
  if (!a) return;
  for (int32_t k = 0; k < n; ++k) work[k] = a[perm[k]];
  std::copy(work, work + n, a);
}

#endif
