// Dense factorization of a supernode once every update from other
// supernodes has been pulled into its panels: the pivot rule, a recursive
// blocked Cholesky of each panel's diagonal block, the triangular solve of
// the rows below, and the updates between the panels of the supernode,
// sequentially panel by panel or by recursive halving over the panels with
// the halves' solves and updates run in parallel.
//
// Diagonal positions hold the pulled updates only; the matrix diagonal
// waits in the panel's side slots, which receive the pivot perturbations.
// Failures go to the pass's status word (3 pivot not acceptable, 4 kernel
// failure); every operation returns at once when it is already set.
#include <algorithm>
#include <cmath>

#include "cpub/cotton.h"
#include "cpub/ivec.h"
#include "math/spchol/spchol_detail.h"

namespace {

inline int64_t at(int32_t row, int32_t w) { return static_cast<int64_t>(row) * w; }

// Kernel status word turned into the pass's status 4.
inline void check_kernel(mathenvt *menv, int32_t *local, int32_t *status)
{
  if (mathenv_statusget(menv, local) != 0) spchol_fail(status, SPCHOL_ERR_KERNEL);
}

// Rows of source panels needed by the targets [ct, e) of the supernode at
// F: from the first target's first column to the end of the list (border
// rows included) when the targets reach the supernode's end P, else to the
// last target's last column.
inline int32_t meant_rows(const spcholt *o, int32_t F, int32_t ct, int32_t e, int32_t P)
{
  if (e == P) return o->rows[F + ct] + o->nc;
  return o->rows[F + ct] - o->rows[F + e - 1] + o->width[F + e - 1];
}

// Columns of the panels [F + first, F + last).
inline int32_t range_width(const spcholt *o, int32_t F, int32_t first, int32_t last)
{
  int32_t w = 0;
  for (int32_t p = F + first; p < F + last; ++p) w += o->width[p];
  return w;
}

struct solveupdate {
  spcholt *chol;
  cottont *cotton;
  int32_t F, a, h, ct, count;
  int32_t *status;
};

// C_l -= A_i B_i^T for the target panels l of a range and every source
// panel i of [a, h); a leaf at remaining depth d has 2^d threads.
void solve_update_range(int32_t depth, int32_t first, int32_t last, void *user)
{
  const solveupdate *u = static_cast<const solveupdate *>(user);
  spcholt *o = u->chol;
  mathenvt *menv = o->menv;
  const int32_t budget = ivec_pow2(depth);
  const int32_t ctcol = spchol_pfirst(o, u->F + u->ct);
  for (int32_t l = first; l < last; ++l) {
    const int32_t pl = u->F + l, wl = o->width[pl], fl = spchol_pfirst(o, pl);
    double *C = spchol_pvals(o, pl) + at(ctcol - fl, wl);
    for (int32_t i = u->a; i < u->h; ++i) {
      if (spchol_status(u->status) != 0) return;
      const int32_t pi = u->F + i, wi = o->width[pi], fi = spchol_pfirst(o, pi);
      const double *Vi = spchol_pvals(o, pi);
      int32_t local;
      mathenv_statusinit(menv, 0, &local);
      menv->k.pgemm(menv, u->cotton, budget, MATHENV_ROWMAJOR, MATHENV_NOTRANS, MATHENV_TRANS,
                    u->count, wl, wi, -1.0, Vi + at(ctcol - fi, wi), wi, Vi + at(fl - fi, wi), wi,
                    1.0, C, wl, &local);
      check_kernel(menv, &local, u->status);
    }
  }
}

// Rows of target t of [c, b) that its update from the sources reaches.
inline int32_t target_rows(const spcholt *o, int32_t F, int32_t t, int32_t b, int32_t P)
{
  const int32_t pt = F + t;
  if (b == P) return o->rows[pt] + o->nc;
  return o->rows[pt] - o->rows[F + b - 1] + o->width[F + b - 1];
}

struct superupdate {
  spcholt *chol;
  cottont *cotton;
  int32_t threads, F, a, c, b, P;
  int32_t *status;
};

// Target t of [c, b) updated from every source of [a, c).
void super_update_target(int32_t t, void *user)
{
  const superupdate *u = static_cast<const superupdate *>(user);
  spcholt *o = u->chol;
  mathenvt *menv = o->menv;
  const int32_t pt = u->F + t, wt = o->width[pt], ft = spchol_pfirst(o, pt);
  const int32_t rows = target_rows(o, u->F, t, u->b, u->P);
  const int32_t budget = std::max(1, u->threads / std::max(1, u->b - u->c));
  for (int32_t s = u->a; s < u->c; ++s) {
    if (spchol_status(u->status) != 0) return;
    const int32_t ps = u->F + s, ws = o->width[ps], fs = spchol_pfirst(o, ps);
    int32_t local;
    mathenv_statusinit(menv, 0, &local);
    menv->k.psyrktrap(menv, u->cotton, budget, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS,
                      rows, ws, wt, -1.0, spchol_pvals(o, ps) + at(ft - fs, ws), ws, 1.0,
                      spchol_pvals(o, pt), wt, &local);
    check_kernel(menv, &local, u->status);
  }
}

}  // namespace

double spchol_pivot1(const spcholt *chol, double d, double *side, int32_t *status)
{
  const double v = *side;
  const double absreg = chol->dpar[SPCHOL_DPAR_ABSREG];
  const double relv = chol->dpar[SPCHOL_DPAR_RELREG] * v;
  const double reg = std::isnan(relv) ? absreg : std::max(absreg, relv);
  const double p = d + v + reg;
  const double tol = std::min(std::max(std::fabs(v), 1.0) * chol->dpar[SPCHOL_DPAR_PIVOTTOL], 1.0);
  if (p >= tol) {
    *side = 0.0;
    return std::sqrt(p);
  }
  if (p < -tol || std::isnan(p)) {
    spchol_fail(status, SPCHOL_ERR_PIVOT);
    return 0.0;
  }
  if (v == 0.0) {
    *side = 1e-8 - p;
    return 1e-4;
  }
  *side = tol - p;
  return std::sqrt(tol);
}

void spcholfactorsuper_potrf(spcholt *chol, int32_t m, double *block, int32_t ld,
                             int32_t firstcol, double *side, int32_t *status)
{
  if (m < 1 || spchol_status(status) != 0) return;
  mathenvt *menv = chol->menv;
  const int32_t nb = menv->blocksize;
  if (m > 2 * nb) {
    const int32_t k = nb * (m / (2 * nb));
    spcholfactorsuper_potrf(chol, k, block, ld, firstcol, side, status);
    if (spchol_status(status) != 0) return;
    double *A21 = block + at(k, ld);
    int32_t local;
    mathenv_statusinit(menv, 0, &local);
    menv->k.trsm(menv, MATHENV_ROWMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_TRANS,
                 MATHENV_NONUNIT, m - k, k, 1.0, block, ld, A21, ld, &local);
    check_kernel(menv, &local, status);
    if (spchol_status(status) != 0) return;
    mathenv_statusinit(menv, 0, &local);
    menv->k.syrk(menv, MATHENV_ROWMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, m - k, k, -1.0, A21, ld,
                 1.0, A21 + k, ld, &local);
    check_kernel(menv, &local, status);
    spcholfactorsuper_potrf(chol, m - k, A21 + k, ld, firstcol + k, side + k, status);
    return;
  }
  for (int32_t i = 0; i < m; ++i) {
    double *row = block + at(i, ld);
    if (i > 0)
      menv->k.gemv(menv, MATHENV_COLMAJOR, MATHENV_TRANS, i, m - i, -1.0, row, ld, row, 1, 1.0,
                   row + i, ld);
    const double l = spchol_pivot1(chol, row[i], side + i, status);
    if (spchol_status(status) != 0) return;
    row[i] = l;
    if (i + 1 < m) menv->k.scal(m - 1 - i, 1.0 / l, row + ld + i, ld);
  }
}

void spcholfactorsuper_panel(spcholt *chol, int32_t p, int32_t *status)
{
  const int32_t w = chol->width[p], r = chol->rows[p], nc = chol->nc;
  double *V = spchol_pvals(chol, p);
  const int64_t t0 = osutil_now();
  spcholfactorsuper_potrf(chol, w, V, w, spchol_pfirst(chol, p), spchol_pside(chol, p), status);
  spchol_tick(chol, 30, t0);
  if (spchol_status(status) != 0 || r + nc <= w) return;
  mathenvt *menv = chol->menv;
  int32_t local;
  mathenv_statusinit(menv, 0, &local);
  const int64_t t1 = osutil_now();
  menv->k.trsm(menv, MATHENV_ROWMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_TRANS,
               MATHENV_NONUNIT, r + nc - w, w, 1.0, V, w, V + at(w, w), w, &local);
  spchol_tick(chol, 31, t1);
  check_kernel(menv, &local, status);
}

void spcholfactorsuper_step(spcholt *chol, cottont *cotton, int32_t threads, int32_t F, int32_t t,
                            int32_t *status)
{
  const int32_t nc = chol->nc;
  const int32_t ft = spchol_pfirst(chol, t), wt = chol->width[t];
  for (int32_t q = F; q < t; ++q) {
    const int32_t fq = spchol_pfirst(chol, q), wq = chol->width[q];
    SYSENV_ASSERT(chol->env, fq < ft);
    spchol_partialsyrk(chol, cotton, threads, 0, wq, chol->rows[t] + nc, wt, -1.0,
                       spchol_pvals(chol, q) + at(ft - fq, wq), wq, spchol_pvals(chol, t), wt,
                       status);
  }
  spcholfactorsuper_panel(chol, t, status);
}

void spcholfactorsuper_sequential(spcholt *chol, cottont *cotton, int32_t threads, int32_t F,
                                  int32_t *status)
{
  const int32_t P = chol->sched->toend[F];
  for (int32_t t = F; t < F + P && spchol_status(status) == 0; ++t)
    spcholfactorsuper_step(chol, cotton, threads, F, t, status);
}

void spcholfactorsuper_solve(spcholt *chol, cottont *cotton, int32_t threads, int32_t F,
                             int32_t a, int32_t c, int32_t ctarget, int32_t e, int32_t *status)
{
  if (spchol_status(status) != 0) return;
  const int32_t P = chol->sched->toend[F];
  SYSENV_ASSERT(chol->env, a < c && c <= ctarget && ctarget <= P);
  mathenvt *menv = chol->menv;
  const int32_t count = meant_rows(chol, F, ctarget, e, P);
  const int32_t ctcol = spchol_pfirst(chol, F + ctarget);
  if (c == a + 1) {
    SYSENV_ASSERT(chol->env, a < P - 1);
    const int32_t s = F + a, ws = chol->width[s], fs = spchol_pfirst(chol, s);
    double *V = spchol_pvals(chol, s);
    int32_t local;
    mathenv_statusinit(menv, 0, &local);
    menv->k.ptrsm(menv, cotton, threads, MATHENV_ROWMAJOR, MATHENV_RIGHT, MATHENV_LOWER,
                  MATHENV_TRANS, MATHENV_NONUNIT, count, ws, 1.0, V, ws, V + at(ctcol - fs, ws),
                  ws, &local);
    check_kernel(menv, &local, status);
    return;
  }
  const int32_t h = a + (c - a) / 2;
  spcholfactorsuper_solve(chol, cotton, threads, F, a, h, ctarget, e, status);
  if (spchol_status(status) != 0) return;
  solveupdate u{chol, cotton, F, a, h, ctarget, count, status};
  const int32_t depth = ivec_log2ceil32(std::max(threads, 1));
  const double work =
      static_cast<double>(count) * range_width(chol, F, a, h) * range_width(chol, F, h, c);
  if (mathenv_halve(cotton, mathenv_spreadblock(work), depth, h, c, 1, solve_update_range, &u) !=
      COTTON_OK)
    spchol_fail(status, SPCHOL_ERR_SPACE);
  spcholfactorsuper_solve(chol, cotton, threads, F, h, c, ctarget, e, status);
}

void spcholfactorsuper_super(spcholt *chol, cottont *cotton, int32_t threads, int32_t F,
                             int32_t a, int32_t b, int32_t *status)
{
  const int32_t P = chol->sched->toend[F];
  SYSENV_ASSERT(chol->env, a >= 0 && a < b && b <= P);
  if (spchol_status(status) != 0) return;
  mathenvt *menv = chol->menv;
  if (b == a + 1) {
    const int32_t p = F + a, w = chol->width[p], r = chol->rows[p], nc = chol->nc;
    double *V = spchol_pvals(chol, p);
    const int64_t t0 = osutil_now();
    spcholfactorsuper_potrf(chol, w, V, w, spchol_pfirst(chol, p), spchol_pside(chol, p), status);
    spchol_tick(chol, 30, t0);
    spchol_tick(chol, 44, t0);
    if (spchol_status(status) != 0 || a != P - 1 || r + nc <= w) return;
    const int64_t t1 = osutil_now();
    int32_t local;
    mathenv_statusinit(menv, 0, &local);
    menv->k.ptrsm(menv, cotton, threads, MATHENV_ROWMAJOR, MATHENV_RIGHT, MATHENV_LOWER,
                  MATHENV_TRANS, MATHENV_NONUNIT, r + nc - w, w, 1.0, V, w, V + at(w, w), w,
                  &local);
    check_kernel(menv, &local, status);
    spchol_tick(chol, 45, t1);
    return;
  }
  const int32_t c = a + (b - a) / 2;
  SYSENV_ASSERT(chol->env, c < b);
  spcholfactorsuper_super(chol, cotton, threads, F, a, c, status);
  spcholfactorsuper_solve(chol, cotton, threads, F, a, c, c, b, status);
  if (spchol_status(status) != 0) return;
  const int64_t t0 = osutil_now();
  superupdate u{chol, cotton, threads, F, a, c, b, P, status};
  const int32_t ws = range_width(chol, F, a, c);
  double work = 0.0;
  for (int32_t t = c; t < b; ++t)
    work += static_cast<double>(target_rows(chol, F, t, b, P)) * ws * chol->width[F + t];
  if (cotton_for32(cotton, threads > 1 && mathenv_spreadblock(work), c, b, 1, super_update_target,
                   &u) != COTTON_OK)
    spchol_fail(status, SPCHOL_ERR_SPACE);
  spchol_tick(chol, 46, t0);
  spcholfactorsuper_super(chol, cotton, threads, F, c, b, status);
}
