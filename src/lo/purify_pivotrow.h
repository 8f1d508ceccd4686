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
  // The view's arrays in locals: the stores into mark (bytes) may alias
  // anything, so that members would be loaded again for every entry.
  const int64_t *rbeg = lp.rbeg.data();
  const int32_t *ridx = lp.ridx.data();
  const double *rval = lp.rval.data();
  const int32_t n = lp.n;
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
    add(n + i, ri);
    const int64_t end = rbeg[i + 1];
    for (int64_t k = rbeg[i]; k < end; ++k) add(ridx[k], ri * R(rval[k]));
  }
  for (int32_t q : alist) mark[q] = 0;
}

// The same row column by column: α_q = ρᵀa_q for every column not skipped,
// its nonzeros listed in alist in column order. Its work is the entries of
// the columns, whatever ρ reaches; a dense ρ makes it the cheaper way.
template <class R, class Skip>
void purify_pivotrow_bycolumns(const lopro &lp, const R *rho, Skip skip, R *alpha,
                               std::vector<int32_t> &alist)
{
  const int64_t *cbeg = lp.cbeg.data();
  const int32_t *cidx = lp.cidx.data();
  const double *cval = lp.cval.data();
  for (int32_t q = 0; q < lp.n; ++q) {
    if (skip(q)) continue;
    R v = 0.0;
    for (int64_t k = cbeg[q]; k < cbeg[q + 1]; ++k) v += rho[cidx[k]] * R(cval[k]);
    if (v == R(0.0)) continue;
    alpha[q] = v;
    alist.push_back(q);
  }
  for (int32_t i = 0; i < lp.m; ++i) {
    const int32_t q = lp.n + i;
    if (rho[i] == R(0.0) || skip(q)) continue;
    alpha[q] = rho[i];
    alist.push_back(q);
  }
}

// The pivot row by rows or by columns, whichever reaches fewer entries: by
// rows the lengths of the rows in ρ's nonzeros, by columns every entry of
// A (a scattered entry by rows costs about twice a gathered one).
// True when it took the column-wise form.
template <class R, class Skip>
bool purify_pivotrow_cheaper(const lopro &lp, const R *rho, const std::vector<int32_t> &rows,
                             Skip skip, R *alpha, uint8_t *mark, std::vector<int32_t> &alist)
{
  const int64_t bycols = lp.cbeg[lp.n] + lp.ntot;
  int64_t byrows = 0;
  for (int32_t i : rows) {
    byrows += 2 * (lp.rbeg[i + 1] - lp.rbeg[i] + 1);
    if (byrows > bycols) break;
  }
  if (byrows > bycols) {
    purify_pivotrow_bycolumns(lp, rho, skip, alpha, alist);
    return true;
  }
  purify_pivotrow(lp, rho, rows, skip, alpha, mark, alist);
  return false;
}

#endif
