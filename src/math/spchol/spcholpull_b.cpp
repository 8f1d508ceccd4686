// Sparse extra columns B in the pull pass: the products of a source
// supernode's columns of L with its rows of W = L^-1 B, their subtraction
// from the B rows of a target, the solve of a supernode's own B rows after
// its factorization, and the reordering of the rows of multi-column
// supernodes into pattern order and back.
//
// B is stored by rows of the factor. A multi-column supernode has a pattern
// list [w, number of runs, w columns, (rows, pattern length) per run]; the
// pattern of a row with e entries is the last e columns of the list, and
// while a pass runs its rows hold their values in that order, so that runs
// of rows are dense blocks. Failures go to the pass's status word.
#include <algorithm>

#include "math/spchol/spchol_detail.h"

namespace {

inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

inline int32_t budget(const spchol_pass *pass) { return pass->cotton ? pass->threads : 1; }

inline void check_kernel(mathenvt *menv, int32_t *local, int32_t *status)
{
  if (mathenv_statusget(menv, local) != 0) spchol_fail(status, SPCHOL_ERR_KERNEL);
}

// Reorders the values of the multi-column supernodes' rows; forward: from
// the rows' own column order into pattern order.
int32_t reorder_b(spcholt *chol, int32_t flag1, int32_t flag2, const spchol_bstore &B,
                  bool forward)
{
  SYSENV_ASSERT(chol->env, flag1 == 0 && flag2 == 0);
  if (B.c <= 0) return SPCHOL_OK;
  double *dense = SPCHOL_BUF(chol, B.c, double);
  if (!dense) return SPCHOL_ERR_SPACE;
  mathenvt *menv = chol->menv;
  const spchol_sched *s = chol->sched;
  for (int32_t F = 0; F < chol->npanels; F += s->toend[F]) {
    const int32_t W = spchol_superwidth(chol, F);
    if (W <= 1) continue;
    const int32_t *pl = B.patlist + B.patoffset[F];
    const int32_t first = spchol_pfirst(chol, F);
    for (int32_t i = first; i < first + W; ++i) {
      const int32_t e = B.cnt[i];
      if (e <= 1) continue;
      double *v = B.val + B.start[i];
      const int32_t *own = B.idx + B.start[i], *pat = pl + 2 + (pl[0] - e);
      menv->k.sctr(e, v, forward ? own : pat, dense);
      menv->k.gthr(e, dense, v, forward ? pat : own);
    }
  }
  SPCHOL_BUFFREE(chol, dense);
  return SPCHOL_OK;
}

}  // namespace

void spcholpull_super_b_update(spchol_pass *pass, int32_t s, int32_t q, int32_t m, double *Y)
{
  spcholt *o = pass->chol;
  mathenvt *menv = o->menv;
  const spchol_bstore &B = pass->b;
  const int64_t t26 = osutil_now();
  const int32_t *pl = B.patlist + B.patoffset[s];
  const int32_t ws = pl[0], nruns = pl[1];
  const int32_t *runs = pl + 2 + ws;
  const int32_t first = spchol_pfirst(o, s);
  menv->k.zero(static_cast<int64_t>(m) * ws, Y, 1);
  for (int32_t h = s; h < s + o->sched->toend[s]; ++h) {
    const int32_t fh = spchol_pfirst(o, h), wh = o->width[h];
    const int32_t qh = q - (fh - first);
    SYSENV_ASSERT(o->env, o->rows[h] >= qh + m);
    int32_t row = first;
    for (int32_t k = 0; k < nruns; ++k) {
      const int32_t len = runs[2 * k], v = runs[2 * k + 1];
      const int32_t lo = std::max(row, fh), hi = std::min(row + len, fh + wh);
      row += len;
      if (lo >= hi || v == 0) continue;
      SYSENV_ASSERT(o->env, B.cnt[lo] == v && B.cnt[hi - 1] == v);
      const int64_t t27 = osutil_now();
      int32_t local;
      mathenv_statusinit(menv, 0, &local);
      menv->k.pgemm(menv, pass->cotton, budget(pass), MATHENV_ROWMAJOR, MATHENV_NOTRANS,
                    MATHENV_NOTRANS, m, v, hi - lo, 1.0,
                    spchol_pvals(o, h) + at(qh, wh) + (lo - fh), wh, B.val + B.start[lo], v, 1.0,
                    Y + (ws - v), ws, &local);
      check_kernel(menv, &local, pass->status);
      spchol_tick(o, 27, t27);
    }
  }
  spchol_tick(o, 26, t26);
}

void spcholpull_super_to_panel_b(spchol_pass *pass, int32_t s, int32_t q, int32_t m,
                                 int32_t patsize, const int32_t *colmap)
{
  spcholt *o = pass->chol;
  const spchol_bstore &B = pass->b;
  const int64_t t25 = osutil_now();
  const int32_t *rl = spchol_prows(o, s);
  const double *Vs = spchol_pvals(o, s);
  if (o->width[s] == 1 && o->sched->toend[s] == 1) {
    for (int32_t k = 0; k < m; ++k) {
      const int32_t i = rl[q + k];
      const double a = Vs[q + k];
      double *wi = B.val + B.start[i] - (patsize - B.cnt[i]);
      const int32_t col = rl[0];
      for (int64_t t = B.start[col]; t < B.start[col] + B.cnt[col]; ++t)
        wi[colmap[B.idx[t]]] -= a * B.val[t];
    }
    spchol_tick(o, 25, t25);
    return;
  }
  const int32_t *pl = B.patlist + B.patoffset[s];
  const int32_t ws = pl[0];
  double *Y = SPCHOL_BUF(o, static_cast<int64_t>(m) * ws, double);
  if (!Y) {
    spchol_fail(pass->status, SPCHOL_ERR_SPACE);
    return;
  }
  spcholpull_super_b_update(pass, s, q, m, Y);
  for (int32_t k = 0; k < m; ++k) {
    const int32_t i = rl[q + k];
    double *wi = B.val + B.start[i] - (patsize - B.cnt[i]);
    const double *y = Y + at(k, ws);
    for (int32_t l = 0; l < ws; ++l) wi[colmap[pl[2 + l]]] -= y[l];
  }
  SPCHOL_BUFFREE(o, Y);
  spchol_tick(o, 25, t25);
}

void spcholpull_super_bsolve(spchol_pass *pass, int32_t F)
{
  spcholt *o = pass->chol;
  mathenvt *menv = o->menv;
  const spchol_bstore &B = pass->b;
  const int32_t *pl = B.patlist + B.patoffset[F];
  const int32_t wpat = pl[0], nruns = pl[1];
  const int32_t *runs = pl + 2 + wpat;
  const int32_t first = spchol_pfirst(o, F), end = first + spchol_superwidth(o, F);
  int64_t size = 0;
  for (int32_t k = 0, row = first; k < nruns; row += runs[2 * k], ++k)
    size = std::max(size, static_cast<int64_t>(runs[2 * k + 1]) * (end - row));
  double *Y = SPCHOL_BUF(o, size, double);
  if (!Y) {
    spchol_fail(pass->status, SPCHOL_ERR_SPACE);
    return;
  }
  int32_t local;
  mathenv_statusinit(menv, 0, &local);
  for (int32_t p = F; p < F + o->sched->toend[F]; ++p) {
    const int32_t fp = spchol_pfirst(o, p), wp = o->width[p];
    const double *V = spchol_pvals(o, p);
    for (int32_t k = 0, row = first; k < nruns; ++k) {
      const int32_t len = runs[2 * k], v = runs[2 * k + 1];
      const int32_t lo = std::max(row, fp), hi = std::min(row + len, fp + wp);
      row += len;
      if (lo >= hi || v == 0) continue;
      SYSENV_ASSERT(o->env, B.cnt[lo] == v && B.cnt[hi - 1] == v);
      const int32_t d = lo - fp, cnt = hi - lo;
      double *Wp = B.val + B.start[lo];
      menv->k.ptrsm(menv, pass->cotton, budget(pass), MATHENV_ROWMAJOR, MATHENV_LEFT,
                    MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, cnt, v, 1.0,
                    V + at(d, wp) + d, wp, Wp, v, &local);
      const int32_t below = end - hi;
      if (below <= 0) continue;
      SYSENV_ASSERT(o->env, static_cast<int64_t>(below) * v <= size);
      menv->k.pgemm(menv, pass->cotton, budget(pass), MATHENV_ROWMAJOR, MATHENV_NOTRANS,
                    MATHENV_NOTRANS, below, v, cnt, 1.0, V + at(d + cnt, wp) + d, wp, Wp, v, 0.0,
                    Y, v, &local);
      for (int32_t i = 0; i < below; ++i) {
        const int32_t mrow = hi + i;
        SYSENV_ASSERT(o->env, B.cnt[mrow] >= v);
        double *wm = B.val + B.start[mrow] + B.cnt[mrow] - v;
        const double *y = Y + at(i, v);
        for (int32_t l = 0; l < v; ++l) wm[l] -= y[l];
      }
    }
  }
  check_kernel(menv, &local, pass->status);
  SPCHOL_BUFFREE(o, Y);
}

int32_t spchol_loadb(spcholt *chol, int32_t flag1, int32_t flag2, int32_t c, const int32_t *cnt,
                     const int64_t *start, const int32_t *idx, double *val,
                     const int32_t *patoffset, const int32_t *patlist)
{
  const spchol_bstore B{c, cnt, start, idx, val, patoffset, patlist};
  return reorder_b(chol, flag1, flag2, B, true);
}

int32_t spchol_unloadb(spcholt *chol, int32_t flag1, int32_t flag2, int32_t c,
                       const int32_t *cnt, const int64_t *start, const int32_t *idx, double *val,
                       const int32_t *patoffset, const int32_t *patlist)
{
  const spchol_bstore B{c, cnt, start, idx, val, patoffset, patlist};
  return reorder_b(chol, flag1, flag2, B, false);
}
