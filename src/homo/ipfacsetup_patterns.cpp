// Row patterns of sparse column sets over the columns of A: a column w of
// the low-rank set W (or one half of a pair) stands for A·w, whose rows are
// the union of the rows of the A columns w lists. Computed once in full
// (with the row-wise transpose) and recomputed in place under dense masks
// and a row order.
//
// Inputs: the set as a column store whose row indices are A column indices,
// A by columns. Failure: 1 when an array cannot be allocated; a set column
// naming a matrix of another row count is a failed internal check.
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacsetup.h"

int32_t ipfacsetup_colnnz(const spmatt *A, int32_t j) {
  return static_cast<int32_t>(A->end[j] - A->begin[j]);
}

const int32_t *ipfacsetup_colrows(const spmatt *A, int32_t j) { return A->index + A->begin[j]; }

void ipfacsetup_transposepattern(int32_t nout, int32_t nin, const int32_t *incnt,
                                 const int64_t *instart, const int32_t *inidx,
                                 const int32_t *order, int32_t *outcnt, int64_t *outstart,
                                 int32_t *outidx) {
  for (int32_t r = 0; r < nout; ++r) outcnt[r] = 0;
  for (int32_t i = 0; i < nin; ++i)
    for (int64_t q = instart[i]; q < instart[i] + incnt[i]; ++q) ++outcnt[inidx[q]];
  int64_t s = 0;
  for (int32_t r = 0; r < nout; ++r) {
    outstart[r] = s;
    s += outcnt[r];
    outcnt[r] = 0;
  }
  for (int32_t t = 0; t < nin; ++t) {
    int32_t i = order ? order[t] : t;
    for (int64_t q = instart[i]; q < instart[i] + incnt[i]; ++q) {
      int32_t r = inidx[q];
      outidx[outstart[r] + outcnt[r]++] = i;
    }
  }
}

namespace {

void clearpattern(sysenvt *env, ipfac_pattern *p) {
  SYSENV_FREE(env, p->colcnt);
  SYSENV_FREE(env, p->colstart);
  SYSENV_FREE(env, p->colrows);
  SYSENV_FREE(env, p->rowcnt);
  SYSENV_FREE(env, p->rowstart);
  SYSENV_FREE(env, p->rowcols);
  std::memset(p, 0, sizeof *p);
}

// The union of the rows of the A columns listed in set column i, appended
// at out in order of first appearance; marks are cleared again. Returns the
// number of rows.
int32_t unionrows(const spm32t *set, int32_t i, const spmatt *A, const int32_t *amask,
                  int32_t *marks, int32_t *out) {
  int32_t c = 0;
  const int32_t *cols = set->rowidx + set->colstart[i];
  for (int32_t t = 0; t < set->colnnz[i]; ++t) {
    int32_t j = cols[t];
    if (amask && amask[j] != 0) continue;
    const int32_t *rows = ipfacsetup_colrows(A, j);
    for (int32_t q = 0, nz = ipfacsetup_colnnz(A, j); q < nz; ++q) {
      int32_t r = rows[q];
      if (bitvec_get(marks, r)) continue;
      marks[r >> 5] |= static_cast<int32_t>(1u << (r & 31));
      out[c++] = r;
    }
  }
  bitvec_clearlisted(c, marks, out);
  return c;
}

}  // namespace

int32_t ipfacsetup_setpatterns(sysenvt *env, int32_t m, int32_t k, const spm32t *set,
                               const spmatt *A, ipfac_pattern *out) {
  clearpattern(env, out);
  if (k <= 0) return 0;
  SYSENV_ASSERT(env, spmat_getvlen(A) == m);
  out->colcnt = SYSENV_ALLOC(env, k, int32_t);
  int32_t *list = SYSENV_ALLOC(env, m > 0 ? m : 1, int32_t);
  int32_t *marks = SYSENV_CALLOC(env, bitvec_numwords(m) + 1, int32_t);
  int32_t result = 1;
  if (out->colcnt && list && marks) {
    int64_t total = 0;
    for (int32_t i = 0; i < k; ++i) {
      out->colcnt[i] = unionrows(set, i, A, nullptr, marks, list);
      total += out->colcnt[i];
    }
    out->total = total;
    out->colstart = SYSENV_ALLOC(env, k, int64_t);
    out->colrows = SYSENV_ALLOC(env, total > 0 ? total : 1, int32_t);
    if (out->colstart && out->colrows) {
      int64_t s = 0;
      for (int32_t i = 0; i < k; ++i) {
        out->colstart[i] = s;
        s += unionrows(set, i, A, nullptr, marks, out->colrows + s);
      }
      out->rowcnt = SYSENV_ALLOC(env, m > 0 ? m : 1, int32_t);
      out->rowstart = SYSENV_ALLOC(env, m > 0 ? m : 1, int64_t);
      out->rowcols = SYSENV_ALLOC(env, total > 0 ? total : 1, int32_t);
      if (out->rowcnt && out->rowstart && out->rowcols) {
        // Two transposes leave both directions in increasing order.
        ipfacsetup_transposepattern(m, k, out->colcnt, out->colstart, out->colrows, nullptr,
                                    out->rowcnt, out->rowstart, out->rowcols);
        ipfacsetup_transposepattern(k, m, out->rowcnt, out->rowstart, out->rowcols, nullptr,
                                    out->colcnt, out->colstart, out->colrows);
        result = 0;
      }
    }
  }
  SYSENV_FREE(env, marks);
  SYSENV_FREE(env, list);
  return result;
}

int32_t ipfacsetup_unionpatterns(sysenvt *env, int32_t m, int32_t k, const spm32t *set,
                                 const spmatt *A, const int32_t *amask, const int32_t *setmask,
                                 int32_t *cnt, int64_t *start, int32_t *idx) {
  int32_t *marks = nullptr;
  if (m > 0) {
    marks = SYSENV_CALLOC(env, bitvec_numwords(m), int32_t);
    if (!marks) return 1;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < k; ++i) {
    start[i] = total;
    cnt[i] = 0;
    if (setmask && setmask[i] != 0) continue;
    cnt[i] = unionrows(set, i, A, amask, marks, idx + total);
    total += cnt[i];
  }
  SYSENV_FREE(env, marks);
  return 0;
}

namespace {

int32_t refresh(ipfact *f, ipfac_pattern *p, int32_t k, const spm32t *set, const spmatt *A,
                const int32_t *amask, const int32_t *setmask, const int32_t *roworder) {
  if (ipfacsetup_unionpatterns(f->env, f->m, k, set, A, amask, setmask, p->colcnt, p->colstart,
                               p->colrows) != 0)
    return 1;
  ipfacsetup_transposepattern(f->m, k, p->colcnt, p->colstart, p->colrows, nullptr, p->rowcnt,
                              p->rowstart, p->rowcols);
  ipfacsetup_transposepattern(k, f->m, p->rowcnt, p->rowstart, p->rowcols, roworder, p->colcnt,
                              p->colstart, p->colrows);
  return 0;
}

}  // namespace

int32_t ipfacsetup_lowrankpatterns(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q,
                                   const spmatt *A, const int32_t *amask, const int32_t *wmask,
                                   const int32_t *pmask, const int32_t *roworder) {
  if (f->ngroup1 > 0 && refresh(f, &f->grp1, f->ngroup1, W, A, amask, wmask, roworder) != 0)
    return 1;
  if (f->ngroup2 > 0) {
    if (refresh(f, &f->grp2, f->ngroup2, P, A, amask, pmask, roworder) != 0) return 1;
    if (refresh(f, &f->grp3, f->ngroup2, Q, A, amask, pmask, roworder) != 0) return 1;
  }
  return 0;
}
