// Sparse triangular kernels of the lu solves: L and Lᵀ by columns and rows of
// the factor's L, U⁻¹ over the column file of U and U⁻ᵀ over its row file.
// The reach of the right-hand side is found by depth-first search; the L and
// U kernels abandon the search for a full sweep once the vectors met hold
// nrow/4 entries (the U kernel counts one more per row). No kernel allocates.
#include <cmath>

#include "cpub/sysenv.h"
#include "lu/lukern.h"

namespace {

// One family of vectors: vector v is (idx, val)[beg[v] .. beg[v] + cnt[v]).
struct vecs {
  const int32_t *beg, *cnt, *idx;
  const double *val;
};

// Works in two phases: the search lists the vectors that can become nonzero, then step eliminates
// them one at a time. in must be zero off inlist because updates are added to it.
void lkernel(lut *o, vecs vv, bool forward, double tau, double *in, int32_t n0,
             const int32_t *inlist, int32_t *reach, double *out, int32_t *outlen,
             int32_t *outlist, int32_t *marks, int64_t *sym, int64_t *num)
{
  const int32_t nrow = o->nrow, limit = nrow / 4;
  int64_t budget = 0, s = 0;
  bool sweep = false;
  int32_t nreach = 0;
  // Sharing outlist is possible because the search ends before the first result is stored. A
  // vector is pushed at most once, so nrow entries suffice.
  int32_t *stack = outlist;
  for (int32_t t = 0; t < n0 && !sweep; ++t) {
    const int32_t v0 = inlist[t];
    if (marks[v0]) continue;
    marks[v0] = 1;
    if (vv.cnt[v0] == 0) {
      reach[nreach++] = v0;
      continue;
    }
    // Entries are counted when a vector is met, before they are walked. With nrow = 40 the limit
    // is 10, so vectors of 6 and 4 entries already cause the sweep. Below nrow = 4 the limit is 0
    // and the first nonempty vector causes it.
    budget += vv.cnt[v0];
    if (budget >= limit) {
      sweep = true;
      break;
    }
    int32_t top = 0;
    stack[top++] = v0;
    while (top > 0 && !sweep) {
      // A mark is 1 plus the number of entries already followed, so it serves as both visited flag
      // and resume position. A vector with 3 entries finishes at mark 4, where nx = 3.
      const int32_t u = stack[top - 1], nx = marks[u] - 1;
      if (nx < vv.cnt[u]) {
        const int32_t w = vv.idx[vv.beg[u] + nx];
        marks[u] += 1;
        if (!marks[w]) {
          marks[w] = 1;
          stack[top++] = w;
          budget += vv.cnt[w];
          if (budget >= limit) sweep = true;
        }
      } else {
        --top;
        reach[nreach++] = u;
        s += vv.cnt[u];
      }
    }
  }
  int64_t n = 0;
  *outlen = 0;
  auto step = [&](int32_t v) {
    double a = in[v];
    in[v] = 0;
    // A dropped value is neither stored nor passed on to other entries. Written this way, the test
    // drops zeros at tau = 0, and NaN as well.
    if (!(std::fabs(a) > tau)) return;
    out[v] = a;
    outlist[(*outlen)++] = v;
    n += vv.cnt[v];
    for (int32_t k = vv.beg[v]; k < vv.beg[v] + vv.cnt[v]; ++k) in[vv.idx[k]] += vv.val[k] * a;
  };
  if (sweep) {
    // The abandoned search leaves counts on vectors that are not all in reach, so every mark is
    // cleared.
    for (int32_t i = 0; i < nrow; ++i) marks[i] = 0;
    n = nrow;
    if (forward)
      for (int32_t t = 0; t < nrow; ++t) step(o->lperm[t]);
    else
      for (int32_t t = nrow - 1; t >= 0; --t) step(o->lperm[t]);
  } else {
    n = nreach;
    // Backwards through the finish list, a vector comes before those it updates. For 0 → 1 → 2 the
    // finish order is 2, 1, 0 and the elimination order 0, 1, 2.
    for (int32_t t = nreach - 1; t >= 0; --t) {
      marks[reach[t]] = 0;
      step(reach[t]);
    }
  }
  // Reached vectors whose value was dropped keep mark 0, so the marks match outlist exactly.
  for (int32_t t = 0; t < *outlen; ++t) marks[outlist[t]] = 1;
  *sym = s;
  *num = n;
}

vecs lcols(const lut *o) { return {o->lcolbeg, o->lcolcnt, o->subi, o->valc}; }
vecs lrows(const lut *o) { return {o->lrowbeg, o->lrowcnt, o->subj, o->valr}; }

// The search of the U kernel; true when it was completed. The finish list
// lies in iwork[*fin .. nrow).
bool ureach(lut *o, int32_t xlen, const int32_t *xlist, int32_t *iwork, int32_t *marks,
            int32_t *fin, int64_t *sym)
{
  const int32_t nrow = o->nrow, limit = nrow / 4;
  int64_t budget = 0;
  int32_t top = 0;
  *fin = nrow;
  for (int32_t t = 0; t < xlen; ++t) {
    const int32_t v0 = xlist[t];
    if (marks[v0]) continue;
    marks[v0] = 1;
    // The extra one per row makes empty columns count too. With nrow = 40, two rows with 4 entries
    // each reach 5 + 5 = 10 and stop the search. On false the marks and *fin are left half done
    // for the caller to discard.
    budget += o->uusec[o->q[v0]] + 1;
    if (budget >= limit) return false;
    iwork[top++] = v0;
    while (top > 0) {
      const int32_t u = iwork[top - 1], j = o->q[u], nx = marks[u] - 1;
      if (nx < o->uusec[j]) {
        const int32_t w = o->subi[o->ufirc[j] + nx];
        marks[u] += 1;
        *sym += 1;
        if (!marks[w]) {
          marks[w] = 1;
          budget += o->uusec[o->q[w]] + 1;
          if (budget >= limit) return false;
          iwork[top++] = w;
        }
      } else {
        --top;
        // The stack grows from the bottom of iwork and the finish list from the top. A row is in
        // one of them at a time, so nrow entries hold both. Filling downwards makes a forward read
        // give the elimination order.
        iwork[--*fin] = u;
      }
    }
  }
  return true;
}

void ukernel(lut *o, double tau, double *x, int32_t xlen, const int32_t *xlist, double *y,
             int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *marks, double *acc,
             int64_t *sym, int64_t *num)
{
  const int32_t nrow = o->nrow;
  int32_t fin = nrow;
  *sym = 0;
  *ylen = 0;
  int64_t n = 0;
  // Fixes one component of y and passes its effect on, either subtracted from x or summed in acc
  // for a later subtraction.
  auto column = [&](int32_t r, double v, double *target) {
    const int32_t j = o->q[r];
    const double yj = v / o->diag[r];
    y[j] = yj;
    ylist[(*ylen)++] = j;
    n += o->uusec[j];
    for (int32_t s = o->ufirc[j]; s < o->ufirc[j] + o->uusec[j]; ++s) {
      if (acc)
        target[o->subi[s]] += o->valc[s] * yj;
      else
        target[o->subi[s]] -= o->valc[s] * yj;
    }
  };
  if (ureach(o, xlen, xlist, iwork, marks, &fin, sym)) {
    n = (nrow - fin) / 2;
    for (int32_t t = fin; t < nrow; ++t) {
      const int32_t r = iwork[t];
      marks[r] = 0;
      // Keeping the updates apart from x lets the result be compared with the original value. With
      // xo = 1, h = 0.999 and solvereltol = 0.01, v = 0.001 counts as cancellation and is dropped.
      // The second test drops components of y not above solvedroptol.
      if (acc) {
        const double xo = x[r], h = acc[r];
        x[r] = acc[r] = 0;
        const double v = xo - h;
        if (std::fabs(v) > std::fabs(xo) * o->solvereltol &&
            std::fabs(v) > std::fabs(o->diag[r]) * o->solvedroptol)
          column(r, v, acc);
      } else {
        const double v = x[r];
        x[r] = 0;
        if (std::fabs(v) > std::fabs(o->diag[r]) * tau) column(r, v, x);
      }
    }
  } else {
    for (int32_t i = 0; i < nrow; ++i) marks[i] = 0;
    n = nrow;
    double *keepacc = acc;
    // The lambda captures acc by reference, so this also switches column to subtracting from x. No
    // update has been added to acc yet, so it stays zero; the sweep applies just the absolute
    // tolerance.
    acc = nullptr;
    const double t = keepacc ? o->solvedroptol : tau;
    // Follows links from the last pivot to the first, with nrow as the end mark, so uperm itself
    // is not read.
    for (int32_t r = o->upermlast; r != nrow; r = o->upermb[r]) {
      const double v = x[r];
      x[r] = 0;
      if (std::fabs(v) > std::fabs(o->diag[r]) * t) column(r, v, x);
    }
  }
  *num = n;
}

}  // namespace

void lu_lsolvekernel(lut *o, double tau, double *in, int32_t n0, const int32_t *inlist,
                     int32_t *reach, double *out, int32_t *outlen, int32_t *outlist,
                     int32_t *marks, int64_t *sym, int64_t *num)
{
  lkernel(o, lcols(o), true, tau, in, n0, inlist, reach, out, outlen, outlist, marks, sym, num);
}

void lu_lsolvedropkernel(lut *o, double *in, int32_t n0, const int32_t *inlist, int32_t *reach,
                         double *out, int32_t *outlen, int32_t *outlist, int32_t *marks,
                         int64_t *sym, int64_t *num)
{
  lkernel(o, lcols(o), true, o->solvedroptol, in, n0, inlist, reach, out, outlen, outlist,
          marks, sym, num);
}

// Runs over the rows of L, so a sweep takes lperm from last to first.
void lu_ltsolvekernel(lut *o, double tau, double *in, int32_t n0, const int32_t *inlist,
                      int32_t *reach, double *out, int32_t *outlen, int32_t *outlist,
                      int32_t *marks, int64_t *sym, int64_t *num)
{
  lkernel(o, lrows(o), false, tau, in, n0, inlist, reach, out, outlen, outlist, marks, sym, num);
}

void lugslv_usolve(lut *o, double tau, double *x, int32_t xlen, const int32_t *xlist, double *y,
                   int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *marks, int64_t *sym,
                   int64_t *num)
{
  ukernel(o, tau, x, xlen, xlist, y, ylen, ylist, iwork, marks, nullptr, sym, num);
}

void lugslv_usolvedrop(lut *o, double *x, int32_t xlen, const int32_t *xlist, double *y,
                       int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *marks, double *acc,
                       int64_t *sym, int64_t *num)
{
  ukernel(o, 0, x, xlen, xlist, y, ylen, ylist, iwork, marks, acc, sym, num);
}

// The search has no budget and no sweep, so its cost follows the reach, however large. Its nodes
// are columns; invq gives the pivot row whose entries lead on to further columns.
void lu_utsolvekernel(lut *o, double tau, double *c, int32_t clen, const int32_t *clist,
                      double *y, int32_t *ylen, int32_t *ylist, int32_t *iwork, int32_t *cmarks,
                      int64_t *sym, int64_t *num)
{
  const int32_t ncol = o->ncol;
  int32_t fin = ncol, top = 0;
  int64_t s = 0;
  for (int32_t t = 0; t < clen; ++t) {
    const int32_t j0 = clist[t];
    if (cmarks[j0]) continue;
    cmarks[j0] = 1;
    iwork[top++] = j0;
    while (top > 0) {
      const int32_t u = iwork[top - 1], r = o->invq[u], nx = cmarks[u] - 1;
      if (nx < o->uuser[r]) {
        const int32_t w = o->subj[o->ufirr[r] + nx];
        cmarks[u] += 1;
        if (!cmarks[w]) {
          cmarks[w] = 1;
          iwork[top++] = w;
        }
      } else {
        --top;
        // Stack and finish list share iwork from opposite ends, as in ureach.
        iwork[--fin] = u;
        s += o->uuser[r];
      }
    }
  }
  int64_t n = (ncol - fin) / 4;
  *ylen = 0;
  for (int32_t t = fin; t < ncol; ++t) {
    const int32_t j = iwork[t], r = o->invq[j];
    cmarks[j] = 0;
    const double v = c[j];
    c[j] = 0;
    // Skipping leaves y[r] unwritten, so a caller reading y as a full array must have zeroed it
    // beforehand.
    if (!(std::fabs(v) > std::fabs(o->diag[r]) * tau)) continue;
    const double yr = v / o->diag[r];
    y[r] = yr;
    ylist[(*ylen)++] = r;
    n += o->uuser[r];
    for (int32_t k = o->ufirr[r]; k < o->ufirr[r] + o->uuser[r]; ++k)
      c[o->subj[k]] -= o->valr[k] * yr;
  }
  *sym = s;
  *num = n;
}
