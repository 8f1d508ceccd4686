// Backward solves Bᵀ·y = c with the factored lu object (state 3): Uᵀ, then
// the transposed update etas in reverse order, then Lᵀ; the dense solve on
// full arrays, the sparse solve through index lists with drop tolerances;
// the unit Uᵀ solve whose reach gives the column replacement its row list;
// and the flattening of the linked U order that the dense solves walk.
//
// Failure meaning: wrong state or short work is a fatal assertion or space
// error naming src/lu/lubslv or src/lu/lubas.
#include <cmath>

#include "cpub/sysenv.h"
#include "lu/lukern.h"

namespace {

constexpr const char *SRC = "src/lu/lubslv";
constexpr const char *BSRC = "src/lu/lubas";

}  // namespace

// Copies the linked row order into the array uperm, so links 2, 0, 1 give uperm = {2, 0, 1}.
// Without force it returns at once while upermdirty is 0, so code that changes the links must set
// that flag or the dense solve walks a stale order.
void lubas_cleanuperm(const char *file, int line, lut *o, int32_t force)
{
  if (!force && !o->upermdirty) return;
  sysenv_assert(o->env, BSRC, __LINE__, o->nrow == o->ncol && o->factormode == 3);
  int32_t t = 0;
  // The bound on t keeps writes inside uperm even if the links form a cycle.
  for (int32_t r = o->upermfirst; r != o->nrow && t < o->nrow; r = o->upermf[r]) o->uperm[t++] = r;
  o->upermdirty = 0;
  lu_charge(o, LUW_CLEANUPERM, 0, nullptr);
}

// The right side c is indexed by column and is used up, while y is indexed by pivot row. Take q as
// the identity, diag = {2, 4} and row 0 holding 3 in column 1. Then c = {4, 10} gives y[0] = 2,
// c[1] becomes 10 - 3 * 2 = 4, and y[1] = 1.
void lubslv_solvedense(lut *o, double *c, double *y)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  lubas_cleanuperm(SRC, __LINE__, o, 0);
  systimert t0;
  lu_tick(o, &t0);
  // Rows must be taken in U order: c[j] is final only after every earlier row with an entry in
  // column j has subtracted its share.
  for (int32_t t = 0; t < o->nrow; ++t) {
    const int32_t r = o->uperm[t], j = o->q[r];
    // A zero component spreads nothing: only its place is written.
    if (c[j] == 0) {
      y[r] = 0;
      continue;
    }
    const double yr = c[j] / o->diag[r];
    y[r] = yr;
    c[j] = 0;
    for (int32_t k = o->ufirr[r]; k < o->ufirr[r] + o->uuser[r]; ++k) c[o->subj[k]] -= yr * o->valr[k];
  }
  lu_charge(o, LUW_DENSEUBW, static_cast<uint64_t>(o->nzu) + o->nrow, &t0);
  lu_tick(o, &t0);
  uint64_t work = o->wsze - o->lbegfac;
  // Transposing a product reverses its factors, so the newest eta is applied first. The bounds in
  // lupdbeg descend: with lupdbeg = {90, 87, 85}, eta 0 fills 87 to 89, eta 1 fills 85 and 86, and
  // together they add 90 - 85 = 5 to work.
  for (int32_t k = o->lupds - 1; k >= 0; --k) {
    const double yr = y[o->lupdrow[k]];
    if (yr == 0) continue;
    for (int32_t j = o->lupdbeg[k + 1]; j < o->lupdbeg[k]; ++j) y[o->subj[j]] += yr * o->valr[j];
  }
  if (o->lupds > 0) work += o->lupdbeg[0] - o->lupdbeg[o->lupds];
  if (o->lnz > 0) {
    // There is no division because L has a unit diagonal, and the stored multipliers already carry
    // the sign that lets them be added.
    for (int32_t t = o->nrow - 1; t >= 0; --t) {
      const int32_t r = o->lperm[t];
      const double yr = y[r];
      if (yr == 0) continue;
      for (int32_t k = o->lrowbeg[r]; k < o->lrowbeg[r] + o->lrowcnt[r]; ++k)
        y[o->subj[k]] += yr * o->valr[k];
    }
  }
  lu_charge(o, LUW_DENSELBW, work, &t0);
}

void lubslv_usolvesparse(double droptol, lut *o, double *c, int32_t clen, const int32_t *clist,
                         double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                         int32_t isize, int32_t *iwork, int64_t *work)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  sysenv_assert(o->env, SRC, __LINE__, o->nrow == o->ncol && isize >= o->ncol);
  systimert t0;
  lu_tick(o, &t0);
  int64_t sym = 0, num = 0;
  lu_utsolvekernel(o, droptol, c, clen, clist, y, ylen, ylist, iwork, marks, &sym, &num);
  // The symbolic and numeric parts are charged without a timer. The elapsed time goes only to the
  // combined counter, which receives their sum.
  lu_charge(o, LUW_SPARSEUBWSYM, sym, nullptr);
  lu_charge(o, LUW_SPARSEUBWNUM, num, nullptr);
  lu_charge(o, LUW_SPARSEUBW, sym + num, &t0);
  if (work) *work = sym + num;
}

namespace {

// The Lᵀ stage with the etas, dropping results of magnitude droptol or less.
void lsolvesparse(lut *o, double droptol, double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                  int32_t isize, int32_t *iwork, int32_t dsize, double *dwork, int64_t *work)
{
  sysenv_assert(o->env, SRC, __LINE__, o->factormode == 3);
  sysenv_checkspace(o->env, SRC, __LINE__, o->ncol, isize);
  if (o->lnz > 0)
    sysenv_assert(o->env, SRC, __LINE__,
                  isize >= o->nrow && dsize >= o->nrow && *ylen + o->nrow <= isize);
  if (work) *work = 0;
  // An empty input leaves before anything is charged, with *work already set to 0.
  if (*ylen == 0) return;
  systimert t0;
  lu_tick(o, &t0);
  uint64_t total = 0;
  if (o->lupds > 0) {
    systimert t1;
    lu_tick(o, &t1);
    uint64_t ew = 0;
    // Marks flag the rows in ylist so that fill is appended once. A row outside the list must
    // arrive with mark 0, since a stale 1 would let its y value change without the row being
    // listed.
    for (int32_t t = 0; t < *ylen; ++t) marks[ylist[t]] = 1;
    for (int32_t k = o->lupds - 1; k >= 0; --k) {
      const int32_t r = o->lupdrow[k];
      // The negated comparison also skips a NaN. A value at or below droptol spreads nothing here
      // but stays in y for the next stage to judge.
      if (!marks[r] || !(std::fabs(y[r]) > droptol)) continue;
      const double yr = y[r];
      for (int32_t j = o->lupdbeg[k + 1]; j < o->lupdbeg[k]; ++j) {
        const int32_t i = o->subj[j];
        y[i] += o->valr[j] * yr;
        if (!marks[i]) {
          marks[i] = 1;
          ylist[(*ylen)++] = i;
        }
      }
      // Integer division truncates for each eta separately: 10 entries count as 2, and 3 entries
      // count as 0.
      ew += (o->lupdbeg[k] - o->lupdbeg[k + 1]) / 4;
    }
    // Cleared before the next stage, which receives the same marks array.
    for (int32_t t = 0; t < *ylen; ++t) marks[ylist[t]] = 0;
    lu_charge(o, LUW_SPARSELUPDBW, ew, &t1);
    total += ew;
  }
  if (o->lnz > 0) {
    systimert t2;
    lu_tick(o, &t2);
    const int32_t n0 = *ylen;
    // The kernel takes y and ylist as its outputs, so the input values move to dwork and their
    // indices to the head of iwork. The part of iwork after n0 is handed over separately.
    for (int32_t t = 0; t < n0; ++t) {
      const int32_t r = ylist[t];
      iwork[t] = r;
      dwork[r] = y[r];
      y[r] = 0;
    }
    int64_t sym = 0, num = 0;
    lu_ltsolvekernel(o, droptol, dwork, n0, iwork, iwork + n0, y, ylen, ylist, marks, &sym, &num);
    lu_charge(o, LUW_SPARSELBWSYM, sym, nullptr);
    lu_charge(o, LUW_SPARSELBWNUM, num, &t2);
    total += sym + num;
  } else {
    // With no entries in L only the dropping remains. The list is compacted in place, and n never
    // passes t, so no unread index is overwritten. With droptol 1e-10 and values 0.5, 1e-12 and -4
    // at rows 3, 7 and 2, the list becomes 3, 2 and y[7] becomes 0.
    int32_t n = 0;
    for (int32_t t = 0; t < *ylen; ++t) {
      const int32_t r = ylist[t];
      if (std::fabs(y[r]) <= droptol)
        y[r] = 0;
      else
        ylist[n++] = r;
    }
    *ylen = n;
    for (int32_t t = 0; t < n; ++t) marks[ylist[t]] = 1;
  }
  lu_charge(o, LUW_SPARSELBW, total, &t0);
  if (work) *work = static_cast<int64_t>(total);
}

}  // namespace

void lubslv_lsolvesparse(lut *o, double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                         int32_t isize, int32_t *iwork, int32_t dsize, double *dwork, int64_t *work)
{
  lsolvesparse(o, o->solvedroptol, y, ylen, ylist, marks, isize, iwork, dsize, dwork, work);
}

// The droptol argument governs the U stage only; the L stage uses solvedroptol from the object.
// The reported work adds 2 for each result entry, so 40 and 30 with 5 entries give 80.
void lubslv_solvesparse(double droptol, lut *o, double *c, int32_t clen, const int32_t *clist,
                        double *y, int32_t *ylen, int32_t *ylist, int32_t *marks, int32_t isize,
                        int32_t *iwork, int32_t dsize, double *dwork, int64_t *work)
{
  int64_t w1 = 0, w2 = 0;
  lubslv_usolvesparse(droptol, o, c, clen, clist, y, ylen, ylist, marks, isize, iwork, &w1);
  lubslv_lsolvesparse(o, y, ylen, ylist, marks, isize, iwork, dsize, dwork, &w2);
  if (work) *work = w1 + w2 + 2 * static_cast<int64_t>(*ylen);
}

// The U stage runs with tolerance 0 and droptol is applied in the L stage. The marks of the listed
// rows are cleared at the end.
void lubslv_solvesparsenowork(lut *o, double droptol, double *c, int32_t clen, const int32_t *clist,
                              double *y, int32_t *ylen, int32_t *ylist, int32_t *marks,
                              int32_t isize, int32_t *iwork, int32_t dsize, double *dwork)
{
  lubslv_usolvesparse(0.0, o, c, clen, clist, y, ylen, ylist, marks, isize, iwork, nullptr);
  lsolvesparse(o, droptol, y, ylen, ylist, marks, isize, iwork, dsize, dwork, nullptr);
  for (int32_t t = 0; t < *ylen; ++t) marks[ylist[t]] = 0;
}

// Solves with a right side of 1 in column j. A depth-first search first finds the rows that can
// become nonzero, then the numeric pass visits just those. Here marks[r] is 0 for an unseen row
// and otherwise 1 plus the entries already scanned, so a value of 3 means entry 2 is next. The
// marks must be 0 on entry.
void lubslv_unitusolve(lut *o, int32_t j, int32_t *reachlen, int32_t *reach, int32_t *ylen,
                       double *y, int32_t *ylist, int64_t *work, int32_t stacksize,
                       int32_t *stack, int32_t marksize, int32_t *marks, double *dense)
{
  const int32_t nrow = o->nrow;
  sysenv_assert(o->env, SRC, __LINE__,
                nrow == o->ncol && stacksize >= nrow && marksize >= nrow);
  systimert t0;
  lu_tick(o, &t0);
  const int32_t r0 = o->invq[j];
  int32_t fin = nrow, top = 0;
  int64_t sym = 0;
  marks[r0] = 1;
  stack[top++] = r0;
  while (top > 0) {
    const int32_t r = stack[top - 1], nx = marks[r] - 1;
    if (nx < o->uuser[r]) {
      marks[r] += 1;
      const int32_t w = o->invq[o->subj[o->ufirr[r] + nx]];
      if (marks[w]) continue;
      marks[w] = 1;
      if (o->uuser[w] > 0)
        stack[top++] = w;
      else
        reach[--fin] = w;
    } else {
      --top;
      // A row is placed after everything it leads to, filling reach from the back, so each row
      // precedes the rows it updates. If row 0 leads to 1 and 2, and row 1 to 2, they finish as 2,
      // 1, 0 and reach reads 0, 1, 2.
      reach[--fin] = r;
      sym += o->uuser[r];
    }
  }
  const int32_t n = nrow - fin;
  // Copying forwards is sound because the source index is never below the target. The marks go
  // back to 0 for the next use.
  for (int32_t t = 0; t < n; ++t) {
    reach[t] = reach[fin + t];
    marks[reach[t]] = 0;
  }
  *reachlen = n;
  sysenv_assert(o->env, SRC, __LINE__, n > 0 && reach[0] == r0);
  lu_charge(o, LUW_SPARSEUBWSYM, sym, nullptr);
  lu_charge(o, LUW_SPARSEUBW, sym, &t0);
  if (work) *work = sym;
  // A null ylen asks for the reach alone, and y, ylist and dense are then not touched.
  if (!ylen) return;
  systimert t1;
  lu_tick(o, &t1);
  int64_t num = 0;
  *ylen = 0;
  // The array dense is indexed by column and must be 0 at the reached columns. Each is reset on
  // its turn, so dense is 0 there again afterwards.
  dense[j] = 1;
  for (int32_t t = 0; t < n; ++t) {
    const int32_t r = reach[t], c = o->q[r];
    const double v = dense[c];
    dense[c] = 0;
    // Skips results of magnitude 1e-14 or less before dividing: with diag 2 the limit on v is
    // 2e-14. Skipped rows stay in reach but not in ylist, so *ylen may be smaller than *reachlen,
    // and their y is not written.
    if (!(std::fabs(v) > std::fabs(o->diag[r]) * 1e-14)) continue;
    const double yr = v / o->diag[r];
    y[r] = yr;
    ylist[(*ylen)++] = r;
    num += o->uuser[r];
    for (int32_t k = o->ufirr[r]; k < o->ufirr[r] + o->uuser[r]; ++k)
      dense[o->subj[k]] -= o->valr[k] * yr;
  }
  lu_charge(o, LUW_SPARSEUBWNUM, num, &t1);
  if (work) *work += num;
}
