// Feasibility tests of one constraint after a reduction changed its bounds.
//
// A row violated by at most tol_primal_perturbation gets a bound moved
// (PERTURBCON); a larger violation is primal infeasibility, certified by the
// row itself (prslv_certrowinfeas). A ranged row whose bounds cross by more
// than both tolerances is certified by the dual ray y_i = 0, slc_i = suc_i = 1
// (value blc_i - buc_i > 0), unless the crossing is within the relative
// rounding of the bounds' magnitude (1e-10 of their mean), which is no
// evidence and is closed at the midpoint.
#include "prslv/rowcheck.h"

#include <algorithm>
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "zolma.h"

namespace {

void certify_crossed_row(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                         int32_t i)
{
  if (sol->itrwanted) {
    sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    sol->skc[i] = ZLM_SK_LOW;
    sol->slc[i] = sol->suc[i] = 1.0;
  }
  if (sol->baswanted) {
    sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t k = 0; k < p->numcon; ++k) sol->basskc[k] = ZLM_SK_BAS;
    for (int32_t j = 0; j < p->numvar; ++j) sol->basskx[j] = prslv_keystatus(p->bkx[j]);
    sol->basslc[i] = sol->bassuc[i] = 1.0;
  }
}

// A ranged row with buc < blc: an equality at the midpoint, or a certificate.
int32_t crossed_row(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                    prslv_work *work, int32_t i, double scale)
{
  double v = p->blc[i] - p->buc[i];
  double mid = (p->blc[i] + p->buc[i]) / 2.0;
  // The crossing as the bounds' sources see it.
  double cross = v * std::max(scale, 1.0);
  if (cross <= settings->tol_primal_perturbation) {
    stats->primal_perturbations += 1;
    stats->primal_perturbation += std::fabs(v);
    return prslv_fixconval(settings, p, sol, stats, work, i, mid);
  }
  if (cross <= settings->tolx || v <= 1e-10 * std::fabs(mid))
    return prslv_fixconval(settings, p, sol, stats, work, i, mid);
  prslv_printf(settings, p, 1, "Problem is primal infeasible : %d\n", i);
  prslv_dumpcon(settings, p, 0, 0, PRSLV_DUMP_INFEASIBLE, i, p->bkc[i], p->blc[i], p->buc[i]);
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  certify_crossed_row(settings, p, sol, i);
  return PRSLV_OK;
}

// Moves a bound of row i by v when the gap v between the row's activity at
// a bound of its one variable and the row's bound (v > 0: above the upper
// bound; v < 0: below the lower bound) exceeds tolx but not the
// perturbation tolerance; done tells whether it did.
int32_t relax_if_small(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                       prslv_stats *stats, prslv_work *work, int32_t i, double v, bool upper,
                       bool *done)
{
  double tolx = settings->tolx, tp = settings->tol_primal_perturbation;
  *done = upper ? (v > tolx && v <= tp) : (v < -tolx && -v <= tp);
  if (!*done) return PRSLV_OK;
  return prslv_perturbcon(__FILE__, __LINE__, settings, p, sol, stats, work, i, v);
}

}  // namespace

int32_t prslv_row_check(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                        double scale)
{
  double tolx = settings->tolx, tp = settings->tol_primal_perturbation;
  if (p->bkc[i] == BK_RA && p->buc[i] < p->blc[i]) {
    int32_t r = crossed_row(settings, p, sol, stats, work, i, scale);
    if (r || stats->status) return r;
  }
  int32_t bk = p->bkc[i];
  bool upper = prslv_hasupper(bk) && work->minninf[i] == 0 && work->actmin[i] > p->buc[i] + tolx;
  bool lower = prslv_haslower(bk) && work->maxninf[i] == 0 && work->actmax[i] < p->blc[i] - tolx;
  if (!upper && !lower) return PRSLV_OK;
  prslv_row_activity(p, acolt, i, &work->minninf[i], &work->maxninf[i], &work->actmin[i],
                     &work->actmax[i]);
  int32_t n = static_cast<int32_t>(acolt->end[i] - acolt->begin[i]);
  const int32_t *cols = acolt->index + acolt->begin[i];
  const double *vals = acolt->value + acolt->begin[i];
  if (prslv_hasupper(bk) && work->minninf[i] == 0) {
    double v = work->actmin[i] - p->buc[i];
    if (v > tolx) {
      int32_t r = v <= tp ? prslv_perturbcon(__FILE__, __LINE__, settings, p, sol, stats, work, i, v)
                          : prslv_certrowinfeas(settings, p, sol, stats, work, 0, n, cols, vals, i);
      if (r || stats->status) return r;
    }
  }
  if (prslv_haslower(bk) && work->maxninf[i] == 0 && work->actmax[i] < p->blc[i] - tolx) {
    double v = p->blc[i] - work->actmax[i];
    return v <= tp ? prslv_perturbcon(__FILE__, __LINE__, settings, p, sol, stats, work, i,
                                      work->actmax[i] - p->blc[i])
                   : prslv_certrowinfeas(settings, p, sol, stats, work, 1, n, cols, vals, i);
  }
  return PRSLV_OK;
}

int32_t prslv_singleton_row_relax(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, prslv_work *work, int32_t i, int32_t j,
                                  double a)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, work->conz[i] == 1);
  SYSENV_ASSERT(env, std::fabs(a) > settings->tolaij);
  int32_t bkc = p->bkc[i], bkx = p->bkx[j];
  // The variable's bound that gives the row's smallest activity, and the
  // one that gives its largest.
  bool minlo = a > 0.0;
  bool hasmin = minlo ? prslv_haslower(bkx) : prslv_hasupper(bkx);
  bool hasmax = minlo ? prslv_hasupper(bkx) : prslv_haslower(bkx);
  double vmin = minlo ? p->blx[j] : p->bux[j];
  double vmax = minlo ? p->bux[j] : p->blx[j];
  bool done = false;
  if (prslv_hasupper(bkc) && hasmin) {
    int32_t r = relax_if_small(settings, p, sol, stats, work, i, a * vmin - p->buc[i], true, &done);
    if (r || done) return r;
  }
  if (prslv_haslower(bkc) && hasmax)
    return relax_if_small(settings, p, sol, stats, work, i, a * vmax - p->blc[i], false, &done);
  return PRSLV_OK;
}
