// Normal-equation column structure: once the flags, the row order and the
// symbolic factor are fixed, the list of product columns (the sparse A
// columns and the images A·w of the sparse low-rank columns, rows as
// elimination positions, increasing), the removal of duplicate columns, the
// pair patterns in elimination positions, and the A·D·Aᵀ product set-up
// against the factor's supernodes; then the semidefinite Schur set-up.
//
// Failure: 1 when an array, the duplicate search, the product set-up or
// the semidefinite set-up fails; a sparse low-rank column over a dense A
// column is the fatal error "k: %d j: %d checking adense => imply wdense".
#include <algorithm>
#include <cstring>

#include "cpub/bitvec.h"
#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacbarschur.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mosm.h"
#include "math/spaat.h"
#include "math/spchol/spchol.h"

namespace {

// The work of a column of c entries: c (c + 1).
uint64_t cc1(int64_t c) { return static_cast<uint64_t>(c) * static_cast<uint64_t>(c + 1); }

void addcc1(bigint *b, int64_t c) { bigint_adduint64(b, cc1(c)); }

// Rows of the union of the A columns of set column k, as elimination
// positions, in order of first appearance; marks cleared again.
int32_t unionpositions(const spm32t *set, int32_t k, const spmatt *A, const int32_t *invperm,
                       int32_t *marks, int32_t *out) {
  int32_t c = 0;
  const int32_t *cols = set->rowidx + set->colstart[k];
  for (int32_t q = 0; q < set->colnnz[k]; ++q)
    for (int64_t e = A->begin[cols[q]]; e < A->end[cols[q]]; ++e) {
      int32_t p = invperm[A->index[e]];
      if (bitvec_get(marks, p)) continue;
      marks[p >> 5] |= static_cast<int32_t>(1u << (p & 31));
      out[c++] = p;
    }
  bitvec_clearlisted(c, marks, out);
  return c;
}

// A pattern over rows rewritten to elimination positions, both directions
// increasing (two transposes).
void topositions(ipfact *f, ipfac_pattern *p, int32_t k, const int32_t *invperm) {
  for (int32_t j = 0; j < k; ++j)
    for (int32_t q = 0; q < p->colcnt[j]; ++q) {
      int32_t *r = &p->colrows[p->colstart[j] + q];
      *r = invperm[*r];
    }
  ipfacsetup_transposepattern(f->m, k, p->colcnt, p->colstart, p->colrows, nullptr, p->rowcnt,
                              p->rowstart, p->rowcols);
  ipfacsetup_transposepattern(k, f->m, p->rowcnt, p->rowstart, p->rowcols, nullptr, p->colcnt,
                              p->colstart, p->colrows);
}

// The product column list in the object (steps 5 to 9).
int32_t columnlist(ipfact *f, const spm32t *W, const spmatt *A, const int32_t *adense,
                   const int32_t *wdense, const int32_t *invperm, int32_t *marks) {
  sysenvt *env = f->env;
  int32_t n = f->n, nw = f->ngroup1, ncol = n + nw;
  int64_t nnz = spmat_nnz(A);
  int32_t *scratch = SYSENV_ALLOC(env, f->m + 1, int32_t);
  if (!scratch) return 1;
  for (int32_t k = 0; k < nw; ++k)
    if (wdense[k] == 0) nnz += unionpositions(W, k, A, invperm, marks, scratch);
  SYSENV_FREE(env, scratch);
  f->prodncol = ncol;
  f->prodnnz = nnz;
  f->prodcnt = SYSENV_CALLOC(env, ncol + 1, int32_t);
  f->prodstart = SYSENV_CALLOC(env, ncol + 1, int64_t);
  f->prodidx = SYSENV_ALLOC(env, nnz + 1, int32_t);
  if (!f->prodcnt || !f->prodstart || !f->prodidx) return 1;
  int64_t s = 0;
  for (int32_t j = 0; j < n; ++j) {
    f->prodstart[j] = s;
    for (int64_t e = A->begin[j]; e < A->end[j]; ++e) f->prodidx[s++] = invperm[A->index[e]];
    f->prodcnt[j] = static_cast<int32_t>(s - f->prodstart[j]);
  }
  for (int32_t k = 0; k < nw; ++k) {
    f->prodstart[n + k] = s;
    if (wdense[k] != 0) continue;
    const int32_t *cols = W->rowidx + W->colstart[k];
    for (int32_t q = 0; q < W->colnnz[k]; ++q)
      if (adense[cols[q]] != 0)
        sysenv_fatal(env, __FILE__, __LINE__, "k: %d j: %d checking adense => imply wdense", k,
                     n + k);
    f->prodcnt[n + k] = unionpositions(W, k, A, invperm, marks, f->prodidx + s);
    s += f->prodcnt[n + k];
  }
  SYSENV_ASSERT(env, s == nnz);
  // The low-rank lists sorted by two transposes over the positions.
  if (nw > 0) {
    int64_t lr = nnz - f->prodstart[n];
    int32_t *pc = SYSENV_ALLOC(env, f->m + 1, int32_t);
    int64_t *ps = SYSENV_ALLOC(env, f->m + 1, int64_t);
    int32_t *pl = SYSENV_ALLOC(env, lr + 1, int32_t);
    if (!pc || !ps || !pl) {
      SYSENV_FREE(env, pl);
      SYSENV_FREE(env, ps);
      SYSENV_FREE(env, pc);
      return 1;
    }
    int64_t base = f->prodstart[n];
    for (int32_t k = 0; k < nw; ++k) f->prodstart[n + k] -= base;
    ipfacsetup_transposepattern(f->m, nw, f->prodcnt + n, f->prodstart + n, f->prodidx + base,
                                nullptr, pc, ps, pl);
    ipfacsetup_transposepattern(nw, f->m, pc, ps, pl, nullptr, f->prodcnt + n, f->prodstart + n,
                                f->prodidx + base);
    for (int32_t k = 0; k < nw; ++k) f->prodstart[n + k] += base;
    SYSENV_FREE(env, pl);
    SYSENV_FREE(env, ps);
    SYSENV_FREE(env, pc);
  }
  return 0;
}

// Columns out of the product: dense ones, those without diagonal part and
// the duplicates of another column (step 10).
int32_t exclusions(ipfact *f, const int32_t *diag, const spmatt *A, const int32_t *adense,
                   const int32_t *wdense, int32_t *marks) {
  sysenvt *env = f->env;
  int32_t n = f->n;
  bitvec_zero(n, marks);
  for (int32_t j = 0; j < n; ++j) {
    if (adense[j] != 0) SYSENV_ASSERT(env, !diag || diag[j] != 0);
    if (adense[j] != 0 || !ipfacsetup_indiag(diag, j))
      marks[j >> 5] |= static_cast<int32_t>(1u << (j & 31));
  }
  int32_t *list = SYSENV_ALLOC(env, n + 1, int32_t);
  f->dupcol = SYSENV_ALLOC(env, n + 1, int32_t);
  if (!list || !f->dupcol) {
    SYSENV_FREE(env, list);
    return 1;
  }
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j)
    if (!bitvec_get(marks, j)) list[count++] = j;
  int32_t r = ipfac_duplicatecolumns(f, A, count, list, f->dupcol);
  SYSENV_FREE(env, list);
  if (r != 0) return 1;
  int32_t duplicates = 0;
  for (int32_t j = 0; j < n; ++j)
    if (f->dupcol[j] != n) {
      int32_t c = f->prodcnt[j];
      bigint_addint64(&f->bigints[11], 2);
      addcc1(&f->bigints[12], c);
      marks[j >> 5] |= static_cast<int32_t>(1u << (j & 31));
      ++duplicates;
    }
  // The map is kept for every factorization; without duplicates it is not
  // kept at all.
  if (duplicates == 0) {
    SYSENV_FREE(env, f->dupcol);
    f->dupcol = nullptr;
  }
  for (int32_t j = 0; j < n; ++j)
    if (bitvec_get(marks, j)) f->prodcnt[j] = 0;
  for (int32_t k = 0; k < f->ngroup1; ++k)
    if (wdense[k] != 0) f->prodcnt[n + k] = 0;
  return 0;
}

}  // namespace

int32_t ipfacsetup_productsetup(ipfact *f, const int32_t *diag, const spm32t *W, const spm32t *P,
                                const spm32t *Q, spmatt *A, const spmatt *At, mosmt *bara,
                                const int32_t *adense, const int32_t *wdense,
                                const int32_t *pdense, const int32_t *perm,
                                const int32_t *invperm) {
  sysenvt *env = f->env;
  int32_t m = f->m, n = f->n;
  systimert t0, t1;
  ipfac_phasebegin(f, &t0);
  for (int32_t i : {4, 13, 14, 15}) bigint_zero(&f->bigints[i]);
  f->ng2nblocks = 0;
  // Every column of A lists its rows in elimination order.
  ipfac_phasebegin(f, &t1);
  spmatt *target = A;
  if (spmat_transpose(At, perm, 0, 1, &target) == 0) return 1;
  ipfac_phaseend(f, 66, &t1, 2);
  if (ipfacsetup_lowrankpatterns(f, W, P, Q, A, adense, wdense, pdense, perm) != 0) return 1;
  if (f->nbar > 0)
    mosm_permuterows(bara, f->sdprowstart, f->sdprowcount, f->sdprowblock, f->sdprowpos,
                     f->sdprownnz, 0, perm);
  if (m > 0) {
    ipfac_phasebegin(f, &t1);
    int32_t *marks = SYSENV_CALLOC(env, bitvec_numwords(std::max(m, n)) + 1, int32_t);
    if (!marks) return 1;
    systimert t2;
    ipfac_phasebegin(f, &t2);
    int32_t r = columnlist(f, W, A, adense, wdense, invperm, marks);
    ipfac_phaseend(f, 73, &t2, 2);
    if (r == 0) r = exclusions(f, diag, A, adense, wdense, marks);
    SYSENV_FREE(env, marks);
    if (r != 0) return 1;
    bigint *w6 = &f->bigints[6];
    bigint_zero(w6);
    {
      ipfacsetup_bigsum work(w6);
      for (int32_t j = 0; j < n + f->ngroup1; ++j) {
        if (f->prodcnt[j] != 0) work.add(cc1(f->prodcnt[j]));
      }
      for (int32_t j = 0; j < f->ngroup2; ++j) {
        uint64_t cp = static_cast<uint64_t>(f->grp2.colcnt[j]),
                 cq = static_cast<uint64_t>(f->grp3.colcnt[j]);
        work.add(cp * (cq + 1) + cq * (cp + 1));
      }
    }
    bigint_add(w6, &f->bigints[11]);
    if (f->ngroup2 > 0) {
      topositions(f, &f->grp2, f->ngroup2, invperm);
      topositions(f, &f->grp3, f->ngroup2, invperm);
    }
    int32_t nsuper = 0, dim = 0, *width = nullptr, *prows = nullptr, *colpanel = nullptr,
            *rowidx = nullptr;
    int64_t *rowoff = nullptr, *valoff = nullptr;
    double *values = nullptr;
    spchol_getstructure(f->chol, &dim, &nsuper, &width, &prows, &colpanel, &rowoff, &rowidx,
                        &valoff, &values);
    systimert t3;
    ipfac_phasebegin(f, &t3);
    const ipfac_pattern &p = f->grp2, &q = f->grp3;
    f->aatsetup = spaat_create(env, f->mathenv, f->buf, f->buf2, 1, std::max(f->numthreads, 1),
                               m, f->prodncol, f->prodcnt, f->prodstart, f->prodidx, f->ngroup2,
                               p.colcnt, p.colstart, p.colrows, p.rowcnt, p.rowstart, p.rowcols,
                               q.colcnt, q.colstart, q.colrows, q.rowcnt, q.rowstart, q.rowcols,
                               nsuper, width, prows, rowoff, rowidx);
    ipfac_phaseend(f, 82, &t3, 2);
    ipfac_phaseend(f, 72, &t1, 2);
    if (!f->aatsetup) return 1;
  }
  int32_t result = f->nbar > 0 ? ipfac_setupbarschur(f, bara) : 0;
  ipfac_phaseend(f, 64, &t0, 2);
  return result;
}
