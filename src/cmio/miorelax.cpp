// The node relaxation on a child task of the library: a clone of the task
// whose integer variables are continuous, solved by the interior-point
// optimizer (the conic one for conic tasks) without basis identification.
// A linear task's child always minimizes, so that its reduced costs bound
// the minimized objective directly; other children keep the task's sense
// and their objectives are turned by the sign.
//
// The bound of a solved relaxation is the smaller of the primal and the dual
// objective, which stays below the optimum within the optimizer's tolerances.
#include "cmio/include/miorelax.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cmio/include/miores.h"
#include "zolma.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

struct ZLMI_relax {
  ZLMtask_t child = nullptr;
  const ZLMI_prob *prob = nullptr;
  bool minimizes = true;  // the child minimizes the optimizer's objective
  std::vector<int32_t> bk;
  std::vector<double> bl, bu, slx, sux;
  double tolerances[3] = {0.0, 0.0, 0.0};  // the task's, in the order of precisetolerances
};

namespace {

int32_t res(int32_t r) { return ZLMI_res_from_taskres(r, __FILE__, __LINE__); }

// The primal feasibility tolerances of the linear, conic and quadratic
// interior-point paths.
constexpr int32_t precisetolerances[3] = {ZLM_DPAR_INTPNT_TOL_PFEAS, ZLM_DPAR_INTPNT_CO_TOL_PFEAS,
                                          ZLM_DPAR_INTPNT_QO_TOL_PFEAS};

int32_t setup(ZLMI_relax *rx, const ZLMI_prob &p, const ZLMI_settings &s)
{
  ZLMtask_t t = rx->child;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (p.isint[j])
      if (int32_t r = ZLM_putvartype(t, j, ZLM_VAR_TYPE_CONT)) return res(r);
  if (int32_t r = ZLM_deletesolution(t, ZLM_SOL_ITG)) return res(r);
  const int32_t optimizer = p.conic ? ZLM_OPTIMIZER_CONIC : ZLM_OPTIMIZER_INTPNT;
  // The relaxations log only under the debug switch "dumplog".
  const std::pair<int32_t, int32_t> params[] = {{ZLM_IPAR_LOG, s.dumplog ? 10 : 0},
                                                {ZLM_IPAR_OPTIMIZER, optimizer},
                                                {ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER},
                                                {ZLM_IPAR_NUM_THREADS, 1}};
  for (auto [k, v] : params)
    if (int32_t r = ZLM_putintparam(t, k, v)) return res(r);
  if (int32_t r = ZLM_putcallbackfunc(t, nullptr, nullptr)) return res(r);
  // The child keeps one single-threaded parallel-loop context for all its
  // solves instead of making one per solve.
  if (zolmasys_createcotton(t->env, 1, &t->cotton)) return ZLMI_RES_ERR_SPACE;
  for (int32_t k = 0; k < 3; ++k)
    if (int32_t r = ZLM_getdouparam(t, precisetolerances[k], &rx->tolerances[k])) return res(r);
  rx->minimizes = !p.nonlinear();
  if (rx->minimizes) {
    if (int32_t r = ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MINIMIZE)) return res(r);
    if (int32_t r = ZLM_putcslice(t, 0, p.numvar, p.c.data())) return res(r);
    if (int32_t r = ZLM_putcfix(t, p.cfix)) return res(r);
  }
  return ZLMI_RES_OK;
}

void putbounds(ZLMI_relax *rx, const double *lb, const double *ub, int32_t n)
{
  for (int32_t j = 0; j < n; ++j) {
    const bool hl = std::isfinite(lb[j]), hu = std::isfinite(ub[j]);
    rx->bl[j] = hl ? lb[j] : -std::numeric_limits<double>::infinity();
    rx->bu[j] = hu ? ub[j] : std::numeric_limits<double>::infinity();
    if (hl && hu)
      rx->bk[j] = lb[j] == ub[j] ? ZLM_BK_FX : ZLM_BK_RA;
    else
      rx->bk[j] = hl ? ZLM_BK_LO : hu ? ZLM_BK_UP : ZLM_BK_FR;
  }
}

int32_t readsolution(ZLMI_relax *rx, ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = *rx->prob;
  ZLMtask_t t = rx->child;
  double pobj = 0, dobj = 0;
  sol->x.resize(p.numvar);
  if (int32_t r = ZLM_getxx(t, ZLM_SOL_ITR, sol->x.data())) return res(r);
  if (int32_t r = ZLM_getprimalobj(t, ZLM_SOL_ITR, &pobj)) return res(r);
  if (int32_t r = ZLM_getdualobj(t, ZLM_SOL_ITR, &dobj)) return res(r);
  const double sign = rx->minimizes ? 1.0 : p.sign;
  sol->objval = sign * pobj;
  sol->bound = std::min(sign * pobj, sign * dobj);
  sol->redcost.clear();
  if (rx->minimizes) {
    if (int32_t r = ZLM_getslx(t, ZLM_SOL_ITR, rx->slx.data())) return res(r);
    if (int32_t r = ZLM_getsux(t, ZLM_SOL_ITR, rx->sux.data())) return res(r);
    sol->redcost.resize(p.numvar);
    for (int32_t j = 0; j < p.numvar; ++j) sol->redcost[j] = rx->slx[j] - rx->sux[j];
  }
  return ZLMI_RES_OK;
}

}  // namespace

int32_t ZLMI_relax_create(zlmtaskt *task, const ZLMI_prob &prob, const ZLMI_settings &s,
                          ZLMI_relax **out)
{
  *out = nullptr;
  ZLMI_relax *rx = nullptr;
  try {
    rx = new ZLMI_relax;
    rx->prob = &prob;
    rx->bk.resize(prob.numvar);
    rx->bl.resize(prob.numvar);
    rx->bu.resize(prob.numvar);
    rx->slx.resize(prob.numvar);
    rx->sux.resize(prob.numvar);
  } catch (const std::bad_alloc &) {
    delete rx;
    return ZLMI_RES_ERR_SPACE;
  }
  int32_t r = res(ZLM_clonetask(task, &rx->child));
  if (r == ZLMI_RES_OK) r = setup(rx, prob, s);
  if (r != ZLMI_RES_OK) {
    ZLMI_relax_free(&rx);
    return r;
  }
  *out = rx;
  return ZLMI_RES_OK;
}

void ZLMI_relax_free(ZLMI_relax **relax)
{
  if (!relax || !*relax) return;
  if ((*relax)->child) {
    zolmasys_destroycotton(&(*relax)->child->cotton);
    ZLM_deletetask(&(*relax)->child);
  }
  delete *relax;
  *relax = nullptr;
}

int32_t ZLMI_relax_setprecise(ZLMI_relax *rx, bool precise)
{
  for (int32_t k = 0; k < 3; ++k)
    if (int32_t r =
            ZLM_putdouparam(rx->child, precisetolerances[k], precise ? 1e-12 : rx->tolerances[k]))
      return res(r);
  return ZLMI_RES_OK;
}

int32_t ZLMI_relax_solve(ZLMI_relax *rx, const double *lb, const double *ub, double timelimit,
                         ZLMI_relaxsol *sol)
{
  const ZLMI_prob &p = *rx->prob;
  ZLMtask_t t = rx->child;
  sol->status = ZLMI_RELAX_UNKNOWN;
  sol->hasbasis = false;
  sol->iterations = 0;
  putbounds(rx, lb, ub, p.numvar);
  if (int32_t r = ZLM_putvarboundslice(t, 0, p.numvar, rx->bk.data(), rx->bl.data(), rx->bu.data()))
    return res(r);
  if (int32_t r = ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, timelimit < 0 ? -1.0 : timelimit))
    return res(r);
  ZLMrescodee trm = ZLM_RES_OK;
  const int32_t r = ZLM_optimizetrm(t, &trm);
  int32_t iter = 0;
  ZLM_getintinf(t, ZLM_IINF_INTPNT_ITER, &iter);
  sol->iterations = iter;
  if (r == ZLM_RES_ERR_SPACE) return ZLMI_RES_ERR_SPACE;
  ZLMbooleant defined = 0;
  if (r != ZLM_RES_OK || ZLM_solutiondef(t, ZLM_SOL_ITR, &defined) != ZLM_RES_OK || !defined)
    return ZLMI_RES_OK;
  int32_t solsta = ZLM_SOL_STA_UNKNOWN;
  if (int32_t rr = ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta)) return res(rr);
  if (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) sol->status = ZLMI_RELAX_INFEAS;
  if (solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) sol->status = ZLMI_RELAX_UNBOUNDED;
  if (solsta != ZLM_SOL_STA_OPTIMAL) return ZLMI_RES_OK;
  if (int32_t rr = readsolution(rx, sol)) return rr;
  sol->status = ZLMI_RELAX_OPTIMAL;
  return ZLMI_RES_OK;
}
