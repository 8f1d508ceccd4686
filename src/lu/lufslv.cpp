// Forward solves B·x = b with the factored lu object (state 3): L of the
// factorization, then the update etas, then U. The dense solve works on full
// arrays; the sparse solve is split into an L stage (b stays indexed by row)
// and a U stage (row-indexed input, column-indexed output) so that callers can
// work between them, with variants that drop tiny results.
//
// Failure meaning: a solve outside state 3 or with work below the asserted
// sizes is a fatal assertion (src/lu/lufslv, src/lu/lugslv); the guarded
// dense solve returns 17 when a component would reach its bound.
#include <cmath>

#include "cpub/sysenv.h"
#include "lu/lukern.h"

namespace {

constexpr const char *SRC = "src/lu/lufslv";
constexpr const char *GSRC = "src/lu/lugslv";

// Applies the L columns and the etas to the dense b; counter 16.
void denselstage(lut *o, double *b)
{
  systimert t0;
  lu_tick(o, &t0);
  if (o->lnz > 0) {
    // Pivot order matters here: when row lperm[t] is read, the columns before it have already made
    // their updates, so b[r] is final. The stored multipliers carry their sign, hence the
    // addition.
    for (int32_t t = 0; t < o->nrow; ++t) {
      const int32_t r = o->lperm[t];
      const double br = b[r];
      if (br == 0) continue;
      for (int32_t k = o->lcolbeg[r]; k < o->lcolbeg[r] + o->lcolcnt[r]; ++k)
        b[o->subi[k]] += br * o->valc[k];
    }
  }
  // Etas lie downwards in storage, so a later eta has lower positions. With lupdbeg = {100, 97,
  // 95}, eta 0 is entries 97..99 and eta 1 is 95..96. They must be applied in ascending k, because
  // a later one may read the row an earlier one changed.
  for (int32_t k = 0; k < o->lupds; ++k) {
    double sum = 0;
    for (int32_t j = o->lupdbeg[k + 1]; j < o->lupdbeg[k]; ++j) sum += b[o->subj[j]] * o->valr[j];
    b[o->lupdrow[k]] += sum;
  }
  // The charge comes from storage extents, not from the entries applied, so rows skipped for a
  // zero br do not lower it.
  uint64_t work = o->wsze - o->lbegfac;
  if (o->lupds > 0) work += o->lupdbeg[0] - o->lupdbeg[o->lupds];
  lu_charge(o, LUW_DENSELFW, work, &t0);
}

// Runs the L stage in place and then substitutes backwards through the rows of U. b is consumed
// and ends as zero, while x is filled by column and needs no initial value.
int32_t denseforward(lut *o, bool guarded, double bound, double *b, double *x)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  denselstage(o, b);
  // Must come before the loop below, which reads uperm as nrow consecutive entries.
  lubas_cleanuperm(SRC, __LINE__, o, 0);
  systimert t0;
  lu_tick(o, &t0);
  int32_t res = LU_RES_OK;
  uint64_t work = o->nrow;
  for (int32_t t = o->nrow - 1; t >= 0; --t) {
    const int32_t r = o->uperm[t];
    double v = b[r];
    b[r] = 0;
    for (int32_t k = o->ufirr[r]; k < o->ufirr[r] + o->uuser[r]; ++k)
      v -= x[o->subj[k]] * o->valr[k];
    work += o->uuser[r];
    // Tests |v / diag| against the bound without dividing. With v = 6, diag = 2 and bound = 3, 6 <
    // 6 fails, so the component becomes 0 and the result is LU_RES_BOUND. The negated form also
    // catches NaN and a zero diagonal. The solve goes on with that 0, so later components depend
    // on it.
    if (guarded && !(std::fabs(v) < std::fabs(o->diag[r]) * bound)) {
      x[o->q[r]] = 0;
      res = LU_RES_BOUND;
    } else {
      x[o->q[r]] = v / o->diag[r];
    }
  }
  lu_charge(o, LUW_DENSEUFW, work, &t0);
  return res;
}

// The eta step of the sparse L stage; returns its work.
uint64_t sparseetas(lut *o, double *x, int32_t *len, int32_t *list, int32_t *marks, bool drop)
{
  uint64_t work = 0;
  for (int32_t k = 0; k < o->lupds; ++k) {
    const int32_t beg = o->lupdbeg[k + 1], end = o->lupdbeg[k];
    int32_t first = beg;
    while (first < end && !marks[o->subj[first]]) ++first;
    // Skipped entries are charged less than those from the first marked one on: 8 skipped and 8
    // scanned give 8/8 + 8/4 = 3.
    work += (first - beg) / 8 + (end - first) / 4;
    if (first == end) continue;
    double total = 0;
    for (int32_t j = first; j < end; ++j)
      if (marks[o->subj[j]]) total += o->valr[j] * x[o->subj[j]];
    const int32_t row = o->lupdrow[k];
    // The new value is measured against the old one, so a result left over from cancellation is
    // set to 0. If x[row] was 0, only the absolute tolerance has real effect. A dropped row stays
    // on the list with value 0.
    if (drop) {
      const double v = x[row] + total;
      if (std::fabs(v) > std::fabs(x[row]) * o->solvereltol && std::fabs(v) > o->solvedroptol)
        x[row] = v;
      else
        x[row] = 0;
    } else {
      x[row] += total;
    }
    if (!marks[row]) {
      marks[row] = 1;
      list[(*len)++] = row;
    }
  }
  return work;
}

// Replaces x and its list by the result of L and the etas. dwork must be zero on entry, and the
// kernel leaves it zero again. Without drop the marks are left at 1 on the final list; with drop
// they are cleared.
void sparselstage(lut *o, bool drop, double *x, int32_t *len, int32_t *list, int32_t *marks,
                  int32_t *iwork, double *dwork, int64_t *work)
{
  if (*len == 0) {
    if (work) *work = 0;
    return;
  }
  systimert t0;
  lu_tick(o, &t0);
  uint64_t total = 0;
  if (o->lnz > 0) {
    systimert t1;
    lu_tick(o, &t1);
    const int32_t n0 = *len;
    for (int32_t t = 0; t < n0; ++t) {
      const int32_t r = list[t];
      // The kernel uses list as its search stack and output, so the input pattern is copied to
      // iwork first. Values move to dwork and the marks return to 0, as the kernel expects. The
      // rows must be distinct: a second visit would overwrite dwork[r] with the 0 just put in
      // x[r].
      iwork[t] = r;
      dwork[r] = x[r];
      x[r] = 0;
      marks[r] = 0;
    }
    int64_t sym = 0, num = 0;
    if (drop)
      lu_lsolvedropkernel(o, dwork, n0, iwork, iwork + n0, x, len, list, marks, &sym, &num);
    else
      lu_lsolvekernel(o, 0.0, dwork, n0, iwork, iwork + n0, x, len, list, marks, &sym, &num);
    lu_charge(o, LUW_SPARSELFWSYM, sym, nullptr);
    lu_charge(o, LUW_SPARSELFWNUM, num, &t1);
    total += sym + num;
  }
  // The eta step finds nonzeros through the marks. With lnz == 0 no kernel has run to set them, so
  // they are set here.
  if (drop)
    for (int32_t t = 0; t < *len; ++t) marks[list[t]] = 1;
  systimert t2;
  lu_tick(o, &t2);
  uint64_t ew = sparseetas(o, x, len, list, marks, drop);
  lu_charge(o, LUW_SPARSELUPDFW, ew, &t2);
  total += ew;
  // The U stage takes nonzero marks as rows already visited, so they must be back at 0 before it
  // runs.
  if (drop)
    for (int32_t t = 0; t < *len; ++t) marks[list[t]] = 0;
  if (work) *work = static_cast<int64_t>(total);
  lu_charge(o, LUW_SPARSELFW, total, &t0);
}

}  // namespace

void lufslv_solvedense(lut *o, double *b, double *x) { denseforward(o, false, 0, b, x); }

int32_t lufslv_solvedenseguarded(lut *o, double bound, double *b, double *x)
{
  return denseforward(o, true, bound, b, x);
}

void lufslv_solvesparse(lut *o, double *x, int32_t *len, int32_t *list, int32_t *marks,
                        int32_t isize, int32_t *iwork, double *dwork, int64_t *work)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  // iwork holds the copied input list followed by up to nrow reached rows, hence the sum. With lnz
  // == 0 it is not used.
  sysenv_assert(o->env, SRC, __LINE__, o->lnz == 0 || isize >= *len + o->nrow);
  sparselstage(o, false, x, len, list, marks, iwork, dwork, work);
}

void lufslv_solvesparsedrop(lut *o, double *x, int32_t *len, int32_t *list, int32_t *marks,
                            int32_t marksize, int32_t isize, int32_t *iwork, int32_t dsize,
                            double *dwork, int64_t *work)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  sysenv_assert(o->env, SRC, __LINE__,
                isize >= o->nrow && dsize >= o->nrow && marksize >= o->ncol);
  sysenv_assert(o->env, SRC, __LINE__, o->lnz == 0 || isize >= *len + o->nrow);
  sparselstage(o, true, x, len, list, marks, iwork, dwork, work);
}

// The U stage alone: x is consumed, and y is written just at the columns put on ylist. A component
// is kept when its magnitude exceeds droptol.
void lufslv_solvegeneral(double droptol, lut *o, double *x, int32_t xlen, const int32_t *xlist,
                         double *y, int32_t *ylen, int32_t *ylist, int32_t isize, int32_t *iwork,
                         int32_t marksize, int32_t *marks, int64_t *work)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  sysenv_assert(o->env, GSRC, __LINE__, isize >= o->nrow && marksize >= o->nrow);
  systimert t0;
  lu_tick(o, &t0);
  int64_t sym = 0, num = 0;
  lugslv_usolve(o, droptol, x, xlen, xlist, y, ylen, ylist, iwork, marks, &sym, &num);
  lu_charge(o, LUW_SPARSEUFWSYM, sym, nullptr);
  lu_charge(o, LUW_SPARSEUFWNUM, num, nullptr);
  lu_charge(o, LUW_SPARSEUFW, sym + num, &t0);
  if (work) *work = sym + num;
}

// Like lufslv_solvegeneral, but the tolerances come from the object and acc, zero on entry,
// collects the updates.
void lufslv_solvegeneraldrop(lut *o, double *x, int32_t xlen, const int32_t *xlist, double *y,
                             int32_t *ylen, int32_t *ylist, int32_t isize, int32_t *iwork,
                             int32_t marksize, int32_t *marks, double *acc, int64_t *work)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  sysenv_checkspace(o->env, GSRC, __LINE__, o->nrow, isize);
  sysenv_checkspace(o->env, GSRC, __LINE__, o->nrow, marksize);
  systimert t0;
  lu_tick(o, &t0);
  int64_t sym = 0, num = 0;
  lugslv_usolvedrop(o, x, xlen, xlist, y, ylen, ylist, iwork, marks, acc, &sym, &num);
  lu_charge(o, LUW_SPARSEUFWSYM, sym, nullptr);
  lu_charge(o, LUW_SPARSEUFWNUM, num, nullptr);
  lu_charge(o, LUW_SPARSEUFW, sym + num, &t0);
  if (work) *work = sym + num;
}

void lufslv_solvesparsefull(lut *o, double *b, int32_t *blen, int32_t *blist, double *y,
                            int32_t *ylen, int32_t *ylist, int32_t isize, int32_t *iwork,
                            int32_t dsize, double *dwork, int32_t marksize, int32_t *marks,
                            double *acc, int64_t *work)
{
  for (int32_t t = 0; t < *blen; ++t) marks[blist[t]] = 1;
  int64_t w1 = 0, w2 = 0;
  lufslv_solvesparsedrop(o, b, blen, blist, marks, marksize, isize, iwork, dsize, dwork, &w1);
  // *blen is read after the L stage, which may have lengthened or shortened blist. iwork is free
  // for reuse by then.
  lufslv_solvegeneraldrop(o, b, *blen, blist, y, ylen, ylist, isize, iwork, marksize, marks, acc,
                          &w2);
  if (work) *work = w1 + w2;
}
