// The conic front end's settings filled from a task's parameters, and the
// objective error's part of one item.
#include "zolma/drivers/zolmacoutil.h"

#include <algorithm>
#include <cmath>

#include "cpub/cotton.h"
#include "optimize/optconic.h"
#include "zolma.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmatask.h"

int32_t zolmaco_ordermethod(int32_t value)
{
  switch (value) {
  case ZLM_ORDER_METHOD_APPMINLOC: return 1;
  case ZLM_ORDER_METHOD_EXPERIMENTAL: return 5;
  case ZLM_ORDER_METHOD_TRY_GRAPHPAR: return 2;
  case ZLM_ORDER_METHOD_FORCE_GRAPHPAR: return 3;
  case ZLM_ORDER_METHOD_NONE: return 4;
  default: return 0;
  }
}

zolmacobracketpartt zolmaco_bracketpart(int32_t bk, double l, double u, double v, double d,
                                        double rounding, double size)
{
  zolmacobracketpartt part;
  const bool lo = (bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA) && std::isfinite(l);
  const bool up = (bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA) && std::isfinite(u);
  // The side the sign points to bounds x* on that side, and d (v - x*) by
  // d times the distance to that bound; without a bound there nothing
  // bounds x* but the size of the answer, and the larger of the value and
  // that size stands in for the distance. The value alone says nothing of
  // x* when it is small: a presolved generated QP of 194 variables was
  // called optimal 3e-6 above its optimum with a free variable at 0 whose
  // cost -4.4e-5 (1e-9 of the reduced costs' size) met no dual, where the
  // optimum has it at 949 and the answer's largest variable is 2622. Only
  // for a multiplier no larger than the rounding of its own equation the
  // nearer bound stands in when it is nearer: the answer is then taken to
  // be as close to x* as to that bound (a far bound, 1e5 from x* = 10,
  // gave the tiny reduced-cost residual of an exact answer a term of
  // 1e-6). For a larger multiplier of the wrong
  // sign the nearer bound says nothing of x*: presolved generated QPs of
  // 198 and 164 variables were called optimal 2.1e-7 and 1.3e-7 above
  // their optimum with a variable at a bound 1275 and 51 from its value at
  // the optimum, whose dual of the wrong sign (4.6e-6 and 1.5e-5, 3e-10
  // and 6e-10 of the reduced costs' size) had its term taken at its
  // distance from that bound, 1.6e-3 and 0.
  const double tolower = lo ? std::fabs(v - l) : HUGE_VAL;
  const double toupper = up ? std::fabs(u - v) : HUGE_VAL;
  const double nearer = std::min({tolower, toupper, std::fabs(v)});
  const double unbounded = std::max(std::fabs(v), size);
  const double fromlower = lo ? v - l : unbounded, fromupper = up ? u - v : unbounded;
  const bool tiny = std::fabs(d) <= rounding;
  if (d > 0.0)
    part.above = d * (tiny ? std::min(fromlower, nearer) : fromlower);
  else if (d < 0.0)
    part.above = -d * (tiny ? std::min(fromupper, nearer) : fromupper);
  const double past = std::max({0.0, lo ? l - v : 0.0, up ? v - u : 0.0});
  part.below = std::fabs(d) * past;
  return part;
}

namespace {

int32_t solveform(const zlmtaskt *task)
{
  if (task->numbarvar > 0) return 1;
  switch (zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM)) {
  case ZLM_SOLVE_DUAL: return -1;
  case ZLM_SOLVE_PRIMAL: return 1;
  default: return 0;
  }
}

}  // namespace

void zolmaco_fillsettings(const zlmtaskt *task, optsett *s)
{
  auto ip = [task](int32_t i) { return zolmatask_getint(task, i); };
  auto dp = [task](int32_t i) { return zolmatask_getdou(task, i); };
  optconic_setdefaults(s);
  s->use_linear_optimizer = ip(ZLM_IPAR_INTPNT_NOT_IN_USE);
  s->num_chunks = task->cotton ? cotton_getnumchunks(task->cotton) : 1;
  s->timing_level = ip(ZLM_IPAR_TIMING_LEVEL);
  s->tol_step_size = dp(ZLM_DPAR_INTPNT_TOL_STEP_SIZE);
  s->solve_form = solveform(task);
  s->max_iterations = ip(ZLM_IPAR_INTPNT_MAX_ITERATIONS);
  s->reserved0 = 0;
  s->order_method = zolmaco_ordermethod(ip(ZLM_IPAR_INTPNT_ORDER_METHOD));
  s->order_gp_num_seeds = ip(ZLM_IPAR_INTPNT_ORDER_GP_NUM_SEEDS);
  s->tol_rel_step = dp(ZLM_DPAR_INTPNT_TOL_REL_STEP);
  s->start_not_constant = ip(ZLM_IPAR_INTPNT_STARTING_POINT) != ZLM_STARTING_POINT_CONSTANT;
  s->tol_psafe = dp(ZLM_DPAR_INTPNT_TOL_PSAFE);
  s->tol_dsafe = dp(ZLM_DPAR_INTPNT_TOL_DSAFE);
  s->scaling = ip(ZLM_IPAR_INTPNT_SCALING) != ZLM_SCALING_NONE;
  s->tol_path = dp(ZLM_DPAR_INTPNT_TOL_PATH);
  s->tol_near_rel = dp(ZLM_DPAR_INTPNT_CO_TOL_NEAR_REL);
  s->tol_rel_gap = dp(ZLM_DPAR_INTPNT_CO_TOL_REL_GAP);
  s->tol_pfeas = dp(ZLM_DPAR_INTPNT_CO_TOL_PFEAS);
  s->tol_dfeas = dp(ZLM_DPAR_INTPNT_CO_TOL_DFEAS);
  s->tol_mu_red = dp(ZLM_DPAR_INTPNT_CO_TOL_MU_RED);
  s->tol_infeas = dp(ZLM_DPAR_INTPNT_CO_TOL_INFEAS);
  s->off_col_trh = ip(ZLM_IPAR_INTPNT_OFF_COL_TRH);
  s->presolve_print_level = 0;
  s->presolve_use = ip(ZLM_IPAR_PRESOLVE_USE);
  s->presolve_lindep_use = ip(ZLM_IPAR_PRESOLVE_LINDEP_USE);
  s->presolve_lindep_new = ip(ZLM_IPAR_PRESOLVE_LINDEP_NEW) != 0;
  s->presolve_lindep_abs_work_trh = ip(ZLM_IPAR_PRESOLVE_LINDEP_ABS_WORK_TRH);
  s->presolve_lindep_rel_work_trh = ip(ZLM_IPAR_PRESOLVE_LINDEP_REL_WORK_TRH);
  s->presolve_eliminator_max_num_tries = ip(ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_NUM_TRIES);
  s->presolve_eliminator_max_fill = ip(ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_FILL);
  s->presolve_max_num_pass = ip(ZLM_IPAR_PRESOLVE_MAX_NUM_PASS);
  s->presolve_max_num_reductions = ip(ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS);
  s->presolve_tol_x = dp(ZLM_DPAR_PRESOLVE_TOL_X);
  s->presolve_tol_primal_infeas_perturbation = dp(ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION);
  s->presolve_tol_s = dp(ZLM_DPAR_PRESOLVE_TOL_S);
  s->presolve_tol_aij = zolmaa_getatruncatetol(task);
  s->presolve_tol_abs_lindep = dp(ZLM_DPAR_PRESOLVE_TOL_ABS_LINDEP);
  s->presolve_tol_rel_lindep = dp(ZLM_DPAR_PRESOLVE_TOL_REL_LINDEP);
  s->max_num_cor = ip(ZLM_IPAR_INTPNT_MAX_NUM_COR);
}

void zolmaqo_fillsettings(const zlmtaskt *task, optsett *s)
{
  zolmaco_fillsettings(task, s);
  s->tol_near_rel = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL);
  s->tol_rel_gap = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP);
  s->tol_pfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS);
  s->tol_dfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS);
  s->tol_mu_red = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_MU_RED);
  s->tol_infeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_QO_TOL_INFEAS);
}
