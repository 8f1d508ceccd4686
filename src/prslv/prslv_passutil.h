// Small pieces the presolve passes share: the entries of one row of the
// row-wise matrix or one column of the column-wise matrix as a view, the
// in-place sort of one vector of a sparse store by index, and the guard
// that turns a failed container allocation into the out-of-space code. Only sources
// of src/prslv include it.
#ifndef ZOLMA_PRSLV_PRSLV_PASSUTIL_H
#define ZOLMA_PRSLV_PRSLV_PASSUTIL_H

#include <cstdint>
#include <new>

#include "cpub/spmat.h"
#include "prslv/prslv.h"

// The stored entries of one vector (fixed columns and free rows included).
struct prslv_entries {
  int32_t n;
  const int32_t *idx;
  const double *val;
};

inline prslv_entries prslv_vec_entries(const spmatt *m, int32_t k)
{
  return {static_cast<int32_t>(m->end[k] - m->begin[k]), m->index + m->begin[k],
          m->value + m->begin[k]};
}
inline prslv_entries prslv_col_entries(const prslv *p, int32_t j)
{
  return prslv_vec_entries(p->a, j);
}

// Sorts the entries of vector k by index in place (insertion sort: the
// vectors are short and mostly sorted).
inline void prslv_sortvec(spmatt *m, int32_t k)
{
  for (int64_t q = m->begin[k] + 1; q < m->end[k]; ++q) {
    int32_t c = m->index[q];
    double v = m->value[q];
    int64_t t = q;
    for (; t > m->begin[k] && m->index[t - 1] > c; --t) {
      m->index[t] = m->index[t - 1];
      m->value[t] = m->value[t - 1];
    }
    m->index[t] = c;
    m->value[t] = v;
  }
}

// Runs f and answers its code, or 1 (out of space) when a container of
// the pass could not grow; the reductions recorded before stay valid.
template <class F>
int32_t prslv_guard_space(F f)
{
  try {
    return f();
  } catch (const std::bad_alloc &) {
    return PRSLV_SPACE;
  }
}

#endif
