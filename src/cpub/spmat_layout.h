// Counting layout shared by the builders of the sparse vector set: a builder
// first counts the entries of each target vector in end[], turns the counts
// into back-to-back empty ranges, then appends every entry once. Only the
// sparse vector-set sources include this header.
#ifndef ZOLMA_CPUB_SPMAT_LAYOUT_H
#define ZOLMA_CPUB_SPMAT_LAYOUT_H

#include "cpub/spmat.h"
#include "cpub/sysenv.h"

#include <algorithm>

namespace spmat_layout {

// end[k] = 0 for the nvec vectors: the counters of a counting pass.
inline void zerocounts(spmatt *m) { std::fill(m->end, m->end + m->nvec, int64_t{0}); }

// Turns the counts in end[] into empty ranges laid back to back from the
// position from; used = the end of the last range, which must fit the
// usable storage.
inline void fromcounts(spmatt *m, int64_t from)
{
  int64_t pos = from;
  for (int32_t k = 0; k < m->nvec; ++k) {
    int64_t count = m->end[k];
    m->begin[k] = pos;
    m->end[k] = pos;
    pos += count;
  }
  m->used = pos;
  SYSENV_ASSERT(m->sysenv, m->limit >= m->used);
}

// Appends (index, value) to vector k.
inline void append(spmatt *m, int32_t k, int32_t index, double value)
{
  int64_t p = m->end[k]++;
  m->index[p] = index;
  m->value[p] = value;
}

}  // namespace spmat_layout

#endif
