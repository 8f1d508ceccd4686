// Free column substitution. A column j that is free, or whose bounds its
// rows imply, is taken out through one of its rows i with pivot g = a_ij:
// x_j = (r_i - sum_{m != j} a_im x_m) / g, r_i the activity of row i. Each
// other column m of the row pays -a_im cx_j / g more.
//  - Row i an equality (r_i = e): j leaves the problem; the constant e / g
//    moves into the other rows of j (their bounds shift by -a_rj e / g) and
//    into cfix.
//  - Otherwise j stays and stands for r_i from then on: it takes the row's
//    key, bounds and cost cc_i + cx_j / g.
// Row i is freed in both cases. The caller updates the matrix (column j
// scaled by 1/g in the other rows and their fill-in); this changes costs,
// bounds, counts, the kept solution and the stack.
//
// Record FREECOLSUBST, v = conz_i and n = varnz_j:
//   ints    [i, j, v, n, 0, bkc_i, bkx_j, the v live columns of row i (j
//            among them), the n - 1 other non-free rows of column j]
//   doubles [cc_i, blc_i, buc_i, cx_j, blx_j, bux_j, the row's coefficients,
//            the column's coefficients in its other rows]
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prselim.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

bool has_lower_key(int32_t bk) { return bk == BK_LO || bk == BK_FX || bk == BK_RA; }
bool has_upper_key(int32_t bk) { return bk == BK_UP || bk == BK_FX || bk == BK_RA; }

// Whether a kept dual value d of an object with key bk needs a bound the
// key lacks (beyond the dual tolerance).
bool needs_missing_bound(double d, int32_t bk, double tols)
{
  return (d > tols && !has_lower_key(bk)) || (d < -tols && !has_upper_key(bk));
}

// The change t of the kept y_i that keeps the reduced cost of j at zero
// after the substitution.
double kept_shift(const prslv *p, const prslv_sol *sol, int32_t i, int32_t j, double g,
                  int32_t ncol, const int32_t *rows, const double *cvals)
{
  double t = p->cx[j] / g - sol->y[i];
  for (int32_t q = 0; q < ncol; ++q) {
    int32_t r = rows[q];
    if (r != i && p->bkc[r] != BK_FR) t -= cvals[q] / g * sol->y[r];
  }
  return t;
}

// Whether the costs that the substitution moves onto the row's other
// columns swamp theirs (prslv_swamps_costs).
bool swamps_costs(const prslv *p, int32_t j, double g, int32_t nrow, const int32_t *cols,
                  const double *rvals)
{
  double moved = 0.0, own = std::fabs(p->cx[j]);
  for (int32_t q = 0; q < nrow; ++q) {
    int32_t m = cols[q];
    if (m == j || p->bkx[m] == BK_FX) continue;
    moved = std::max(moved, std::fabs(rvals[q] * p->cx[j] / g));
    own = std::max(own, std::fabs(p->cx[m]));
  }
  return prslv_swamps_costs(moved, own);
}

bool dual_refuses(const prslv_settings *settings, const prslv *p, const prslv_sol *sol,
                  int32_t i, int32_t j, double t, int32_t nrow, const int32_t *cols,
                  const double *rvals)
{
  double tols = settings->tols;
  if (p->bkc[i] != BK_FX && needs_missing_bound(sol->slc[i] + t - sol->suc[i], p->bkc[i], tols))
    return true;
  for (int32_t q = 0; q < nrow; ++q) {
    int32_t m = cols[q];
    if (m == j || p->bkx[m] == BK_FX) continue;
    if (needs_missing_bound(sol->slx[m] - rvals[q] * t - sol->sux[m], p->bkx[m], tols))
      return true;
  }
  return false;
}

void keep_subst(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t i,
                int32_t j, bool equality, double shift, double t, int32_t nrow,
                const int32_t *cols, const double *rvals, int32_t ncol, const int32_t *rows,
                const double *cvals)
{
  sol->skx[j] = equality ? ZLM_SK_FIX : sol->skc[i];
  sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  if (settings->update_primal) {
    for (int32_t q = 0; q < ncol; ++q) {
      int32_t r = rows[q];
      if (r != i && p->bkc[r] != BK_FR) sol->xc[r] -= cvals[q] * shift;
    }
    sol->xx[j] = equality ? p->bux[j] : sol->xc[i];
    sol->xc[i] = 0.0;
  }
  if (!settings->update_dual) return;
  if (std::fabs(t) > settings->tols) {
    for (int32_t q = 0; q < nrow; ++q) {
      int32_t m = cols[q], bk = p->bkx[m];
      if (m == j || bk == BK_FX) continue;
      double d = sol->slx[m] - rvals[q] * t - sol->sux[m];
      bool lo = bk == BK_LO || bk == BK_RA, up = bk == BK_UP || bk == BK_RA;
      if (lo && d >= 0.0 && sol->skx[m] == ZLM_SK_UPR) sol->skx[m] = ZLM_SK_UNK;
      if (up && d <= 0.0 && sol->skx[m] == ZLM_SK_LOW) sol->skx[m] = ZLM_SK_UNK;
      if (lo) sol->slx[m] = std::max(d, 0.0);
      if (up) sol->sux[m] = std::max(-d, 0.0);
    }
  }
  if (equality) {
    sol->slx[j] = std::max(p->cx[j], 0.0);
    sol->sux[j] = std::max(-p->cx[j], 0.0);
  } else {
    double z = t + sol->slc[i] - sol->suc[i];
    sol->slx[j] = std::max(z, 0.0);
    sol->sux[j] = std::max(-z, 0.0);
  }
  sol->y[i] = sol->slc[i] = sol->suc[i] = 0.0;
}

}  // namespace

int32_t prslv_substfreecol(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, int32_t *conz, int32_t *varnz, int32_t i, int32_t j,
                           int32_t nrow, const int32_t *cols, const double *rvals, int32_t ncol,
                           const int32_t *rows, const double *cvals, int32_t *refused)
{
  sysenvt *env = p->sysenv;
  *refused = 0;
  int32_t pivot = -1;
  for (int32_t q = 0; q < nrow && pivot < 0; ++q)
    if (cols[q] == j) pivot = q;
  SYSENV_ASSERT(env, pivot >= 0);
  double g = rvals[pivot];
  if (prslv_interior_answer(p, sol) && swamps_costs(p, j, g, nrow, cols, rvals)) {
    *refused = 1;
    return PRSLV_OK;
  }
  bool keep = settings->update_primal || settings->update_dual;
  double t = 0.0;
  if (settings->keep_dual || settings->update_dual)
    t = kept_shift(p, sol, i, j, g, ncol, rows, cvals);
  if (settings->keep_dual && dual_refuses(settings, p, sol, i, j, t, nrow, cols, rvals)) {
    *refused = 1;
    return PRSLV_OK;
  }

  int32_t v = conz[i], n = varnz[j];
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, FREECOLSUBST, v + n + 6, v + n + 5, 0, 0, &ints,
                            &dbls);
  if (r) return r;
  stats->eliminations += 1;
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_ELIMINATE, j, p->bkx[j], p->blx[j], p->bux[j]);
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_ELIMINATE, i, p->bkc[i], p->blc[i], p->buc[i]);
  const int32_t head[7] = {i, j, v, n, 0, p->bkc[i], p->bkx[j]};
  const double dhead[6] = {p->cc[i], p->blc[i], p->buc[i], p->cx[j], p->blx[j], p->bux[j]};
  std::copy(head, head + 7, ints);
  std::copy(dhead, dhead + 6, dbls);
  int32_t ni = 7, nd = 6;
  for (int32_t q = 0; q < nrow; ++q) {
    if (p->bkx[cols[q]] == BK_FX) continue;
    SYSENV_ASSERT(env, ni < 7 + v);
    if (cols[q] == j) SYSENV_ASSERT(env, rvals[q] == g);
    ints[ni++] = cols[q];
    dbls[nd++] = rvals[q];
  }
  SYSENV_ASSERT(env, ni == 7 + v);
  for (int32_t q = 0; q < ncol; ++q) {
    if (rows[q] == i || p->bkc[rows[q]] == BK_FR) continue;
    SYSENV_ASSERT(env, ni < v + n + 6);
    ints[ni++] = rows[q];
    dbls[nd++] = cvals[q];
  }
  SYSENV_ASSERT(env, ni == v + n + 6 && nd == v + n + 5);

  double cxj = p->cx[j], errj = prslv_costerr(p, j);
  constexpr double eps = std::numeric_limits<double>::epsilon();
  for (int32_t q = 0; q < nrow; ++q) {
    int32_t m = cols[q];
    if (m == j || p->bkx[m] == BK_FX) continue;
    double f = rvals[q] / g, moved = f * cxj;
    if (p->costerr)
      p->costerr[m] += std::fabs(f) * errj + 2.0 * eps * (std::fabs(p->cx[m]) + std::fabs(moved));
    p->cx[m] -= moved;
  }
  bool equality = p->bkc[i] == BK_FX;
  double e = 0.0;
  if (equality) {
    e = (p->blc[i] + p->buc[i]) / 2.0;
    p->cfix += e * p->cc[i] + cxj * e / g;
    for (int32_t q = 0; q < ncol; ++q) {
      int32_t rr = rows[q];
      if (rr == i || p->bkc[rr] == BK_FR) continue;
      double shift = cvals[q] * e / g;
      p->cfix += p->cc[rr] * shift;
      if (prslv_haslower(p->bkc[rr])) p->blc[rr] -= shift;
      if (prslv_hasupper(p->bkc[rr])) p->buc[rr] -= shift;
    }
    prslv_fixvar(settings, p, stats, varnz, j, 0.0, 0.0);
  } else {
    if (p->costerr)
      p->costerr[j] = errj / std::fabs(g) + 2.0 * eps * (std::fabs(p->cc[i]) + std::fabs(cxj / g));
    prslv_putvarbound(settings, p, stats, j, p->cc[i] + cxj / g, p->bkc[i], p->blc[i], p->buc[i]);
  }
  prslv_freecon(settings, p, stats, conz, 0.0, i);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (keep)
    keep_subst(settings, p, sol, i, j, equality, e / g, t, nrow, cols, rvals, ncol, rows, cvals);
  return PRSLV_OK;
}
