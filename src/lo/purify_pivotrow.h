// The pivot row of the purification's simplex steps: α = ρᵀ[A I] over the
// columns of the engine's view (row logicals included) that the caller does
// not skip, accumulated row by row over the nonzeros of ρ, so that the work
// follows the rows ρ reaches rather than the number of columns.
#ifndef ZOLMA_LO_PURIFY_PIVOTROW_H
#define ZOLMA_LO_PURIFY_PIVOTROW_H

#include <cstdint>
#include <vector>

#include "simng/lopro.h"

// rows lists ρ's nonzeros; alpha (ntot, zero outside alist) receives the
// entries and alist their columns; mark (ntot, kept zero) is scratch.
// skip(q) excludes column q (a basic one, say).
template <class R, class Skip>
void purify_pivotrow(const lopro &lp, const R *rho, const std::vector<int32_t> &rows, Skip skip,
                     R *alpha, uint8_t *mark, std::vector<int32_t> &alist)
{
  auto add = [&](int32_t q, const R &v) {
    if (skip(q)) return;
    if (!mark[q]) {
      mark[q] = 1;
      alist.push_back(q);
    }
    alpha[q] += v;
  };
  for (int32_t i : rows) {
    const R ri = rho[i];
    add(lp.n + i, ri);
    for (int64_t k = lp.rbeg[i]; k < lp.rbeg[i + 1]; ++k) add(lp.ridx[k], ri * R(lp.rval[k]));
  }
  for (int32_t q : alist) mark[q] = 0;
}

#endif
