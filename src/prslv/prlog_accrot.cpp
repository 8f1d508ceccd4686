// Plane rotations of right members of norm cones, which enter the cone only
// through their 2-norm (rotations keep it).
//
// Records (ints; doubles):
//   ACCDUPVAR        [acc, kept position, a, positions of the a duplicates];
//                    [kept cost, the duplicates' costs, their multipliers]
//   ACCDOUBLETONNRM2 [acc, j, b, rows(b), member positions(b)];
//                    [g_1..g_b, p_1..p_b, the b - 1 rotation values]
//
// ACCDUPVAR: duplicate i's column is ratio_i times the kept member's; with
// m_i = ratio_i / (product of the norms so far), the pair (kept, duplicate)
// is rotated by mathext_givens(1, -m_i), so that afterwards only the kept
// member has entries (its column times the product P of the norms) and each
// duplicate is left in the cone and the objective. The caller scales the
// kept column by P and empties the duplicates' columns.
//
// ACCDOUBLETONNRM2: b equality rows g_i w_i + p_i x_j = rhs_i tie column j
// to members w_i. Scaled by 1/g_i and rotated pairwise, the members take the
// rows' combinations, so that j keeps an entry in the first row only (or in
// none when it vanishes); the rows' costs and right-hand sides rotate along.
// The caller writes the new coefficient of j.
#include <algorithm>
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "math/mathext.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

int32_t prslv_accdupvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int64_t acc, int32_t kept, int32_t a,
                        const int32_t *positions, const double *ratios, double *norm)
{
  sysenvt *env = p->sysenv;
  prslv_printf(settings, p, 3, "ACC duplicate variables. accidx: %lld\n",
               static_cast<long long>(acc));
  *norm = 1.0;
  SYSENV_ASSERT(env, prslv_fits32(acc));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCDUPVAR, a + 3, 2 * a + 1, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->acc_dupvars += 1;
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t k = static_cast<int32_t>(members[kept]);
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = kept;
  ints[2] = a;
  double d = p->cx[k];
  dbls[0] = d;
  const spmatt *mat = p->a;
  double prod = 1.0;
  for (int32_t i = 0; i < a; ++i) {
    int32_t e = static_cast<int32_t>(members[positions[i]]);
    double m = ratios[i] / prod;
    prslv_printf(settings, p, 3,
                 "Variable %d and variable %d are duplicate. Multiplier: %e Nonzeros: %d.\n",
                 k + settings->log_index_base, e + settings->log_index_base, m, work->varnz[k]);
    SYSENV_ASSERT(env, p->bkx[e] == BK_FR && work->varnz[e] == work->varnz[k]);
    ints[3 + i] = positions[i];
    dbls[1 + i] = p->cx[e];
    dbls[1 + a + i] = m;
    for (int64_t q = mat->begin[e]; q < mat->end[e]; ++q) {
      int32_t row = mat->index[q];
      if (p->bkc[row] == BK_FR) continue;
      if (work->minninf)
        prslv_act_remove(p, work, row, p->bkx[e], p->blx[e], p->bux[e], mat->value[q]);
      SYSENV_ASSERT(env, work->conz[row] > 0);
      work->conz[row] -= 1;
    }
    double c = 0.0, s = 0.0, rr = 0.0;
    mathext_givens(1.0, -m, &c, &s, &rr);
    double ce = p->cx[e];
    prslv_putvarbound(settings, p, stats, e, ce * c - s * d, p->bkx[e], p->blx[e], p->bux[e]);
    work->varnz[e] = 0;
    prod *= rr;
    d = c * d + s * ce;
  }
  p->cx[k] = d;
  for (int64_t q = mat->begin[k]; q < mat->end[k]; ++q) {
    int32_t row = mat->index[q];
    if (p->bkc[row] == BK_FR) continue;
    double w = mat->value[q];
    if (work->minninf) {
      prslv_act_remove(p, work, row, p->bkx[k], p->blx[k], p->bux[k], w);
      prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, row, p->bkx[k],
                    p->blx[k], p->bux[k], prod * w);
    }
    prslv_markset_add(&work->marks, row);
  }
  *norm = prod;
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  return PRSLV_OK;
}

int32_t prslv_accdoubleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int64_t acc, int32_t j, int32_t b,
                           const int32_t *rows, const int32_t *positions, const double *g,
                           const double *pc, int32_t *keeps, double *newcoef)
{
  sysenvt *env = p->sysenv;
  prslv_printf(settings, p, 3, "ACC doubleton in nrm 2: %lld\n", static_cast<long long>(acc));
  SYSENV_ASSERT(env, b >= 1 && prslv_fits32(acc));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, ACCDOUBLETONNRM2, 2 * b + 3, 3 * b - 1, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->acc_doubletons += 1;
  const int64_t *members = prslv_accmembers(p, acc);
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = j;
  ints[2] = b;
  std::copy(rows, rows + b, ints + 3);
  std::copy(positions, positions + b, ints + 3 + b);
  std::copy(g, g + b, dbls);
  std::copy(pc, pc + b, dbls + b);
  auto mid = [&](int32_t q) { return 0.5 * (p->blc[q] + p->buc[q]); };
  int32_t w1 = static_cast<int32_t>(members[positions[0]]), q1 = rows[0];
  double t1 = p->cx[w1], t2 = pc[0] / g[0];
  double h1 = p->cc[q1] * g[0], h2 = mid(q1) / g[0];
  for (int32_t i = 1; i < b; ++i) {
    int32_t w = static_cast<int32_t>(members[positions[i]]), q = rows[i];
    dbls[2 * b + i - 1] = t2;
    double c = 0.0, s = 0.0, rr = 0.0;
    double ratio = pc[i] / g[i];
    mathext_givens(t2, ratio, &c, &s, &rr);
    double cxw = p->cx[w], ccq = p->cc[q], mq = mid(q) / g[i];
    prslv_putvarbound(settings, p, stats, w, s * t1 + cxw * c, p->bkx[w], p->blx[w], p->bux[w]);
    double rhs = h2 * s + mq * c;
    SYSENV_ASSERT(env, pc[i] != 0.0);
    if (work->minninf) prslv_act_remove(p, work, q, p->bkx[j], p->blx[j], p->bux[j], pc[i]);
    SYSENV_ASSERT(env, work->conz[q] > 0 && work->varnz[j] > 0);
    work->conz[q] -= 1;
    if (work->varnz[j]-- == 2) prslv_marklist_add(&work->marks, j);
    prslv_putconbound(settings, p, stats, q, s * h1 + ccq * g[i] * c, BK_FX, rhs, rhs);
    prslv_markset_add(&work->marks, q);
    double nt1 = t1 * c - cxw * s, nt2 = t2 * c - ratio * s;
    double nh1 = c * h1 - ccq * g[i] * s, nh2 = c * h2 - mq * s;
    t1 = nt1;
    t2 = nt2;
    h1 = nh1;
    h2 = nh2;
  }
  prslv_putvarbound(settings, p, stats, w1, t1, p->bkx[w1], p->blx[w1], p->bux[w1]);
  if (std::fabs(t2) <= settings->tolaij) {
    if (work->minninf) prslv_act_remove(p, work, q1, p->bkx[j], p->blx[j], p->bux[j], pc[0]);
    SYSENV_ASSERT(env, work->conz[q1] > 0 && work->varnz[j] > 0);
    work->conz[q1] -= 1;
    work->varnz[j] -= 1;
    *keeps = 0;
    *newcoef = 0.0;
  } else {
    if (work->minninf) {
      prslv_act_remove(p, work, q1, p->bkx[j], p->blx[j], p->bux[j], pc[0]);
      prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, q1, p->bkx[j],
                    p->blx[j], p->bux[j], t2);
    }
    *keeps = 1;
    *newcoef = t2;
  }
  prslv_putconbound(settings, p, stats, q1, h1, BK_FX, h2, h2);
  prslv_markset_add(&work->marks, q1);
  SYSENV_ASSERT(env, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
