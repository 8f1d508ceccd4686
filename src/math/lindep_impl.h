// State of one linear dependency check, shared by the check's stages
// (lindep.cpp) and its crash basis (lindep_crash.cpp); only included inside
// the module.
#ifndef ZOLMA_MATH_LINDEP_IMPL_H
#define ZOLMA_MATH_LINDEP_IMPL_H

#include <cstddef>
#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "math/lindep.h"

struct lindepstate {
  sysenvt *sys;
  bufenv *buffers;
  const lindepsett *set;
  lindepstatt *stats;
  int32_t m, n;
  const spmatt *rows, *cols;
  const double *rhs;
  int32_t *status;   // 0 under test, 1 left out, 2 set aside, j + 10 triangular pivot on j
  int32_t *heading;  // h < m: artificial of row h; m + j: column j
  int32_t *used;     // 1 while column j stands in the heading
  lut *lu;
  int32_t *numdep, *deplist;
  double *bv;
};

// Scratch from the check's buffer environment: none when it cannot be had.
template <typename T>
T *lindep_get(lindepstate *s, int64_t count)
{
  size_t bytes = sizeof(T) * static_cast<size_t>(count > 0 ? count : 1);
  return static_cast<T *>(bufenv_alloc(__FILE__, __LINE__, s->buffers, bytes));
}

template <typename T>
void lindep_put(lindepstate *s, T **block)
{
  if (!*block) return;
  void *p = *block;
  bufenv_free(__FILE__, __LINE__, s->buffers, &p);
  *block = nullptr;
}

inline int32_t lindep_veclen(const spmatt *a, int32_t j)
{
  return static_cast<int32_t>(a->end[j] - a->begin[j]);
}

// Step 6 of the check: triangular crash, completion tries and the final
// factorization with its quality test. 0 or the check's failure code.
int32_t lindep_crash(lindepstate *s);

#endif
