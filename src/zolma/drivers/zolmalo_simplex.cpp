// The simplex run of the linear optimizer: the one place where the driver,
// the concurrent optimizer and the hot-started simplex reach the simplex
// engine's task layer. The loproblem is handed over as it is (rows as
// equalities, columns with their bounds); the engine's basic solution comes
// back as activity statuses, values and duals of p.
#include <cmath>
#include <cstdint>
#include <new>

#include "simng/lopro.h"
#include "simng/simtask.h"
#include "simng/task.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmasen.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

void zolmasimng_getsolution(const loproblem &p, const simtask_result &res, losolt &bas)
{
  bas.resize(p.m, p.n);
  // Every status with the basic bit (B, B- and B+) is basic; the others
  // by their bound bits.
  static const int32_t act[4] = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_UP, LO_ACT_STA_ON_LOW,
                                 LO_ACT_STA_FIXED};
  const auto basic = [&](int32_t k) { return (res.colsta[k] & SIM_BS) != 0; };
  for (int32_t j = 0; j < p.n; ++j)
    bas.var_act_sta[j] = basic(j) ? LO_ACT_STA_BASIC : act[res.colsta[j] & 3];
  for (int32_t i = 0; i < p.m; ++i)
    bas.con_act_sta[i] = basic(p.n + i) ? LO_ACT_STA_BASIC : LO_ACT_STA_FIXED;
  switch (res.solsta) {
  case SIM_SOLSTA_OPTIMAL: bas.status = LO_SOL_STA_OPTIMAL; break;
  case SIM_SOLSTA_PRIMAL_INFEAS_CER: bas.status = LO_SOL_STA_PRIM_INFEAS_CER; break;
  case SIM_SOLSTA_DUAL_INFEAS_CER: bas.status = LO_SOL_STA_DUAL_INFEAS_CER; break;
  default: bas.status = LO_SOL_STA_UNKNOWN;
  }
  if (res.solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER) bas.xx = res.x;
  if (res.solsta != SIM_SOLSTA_DUAL_INFEAS_CER) {
    bas.y = res.y;
    for (int32_t j = 0; j < p.n; ++j) {
      bas.slx[j] = std::fmax(res.s[j], 0.0);
      bas.sux[j] = std::fmax(-res.s[j], 0.0);
    }
  }
}

simlp_input zolmasimng_loadproblem(const loproblem &p)
{
  simlp_input in;
  in.m = p.m;
  in.n = p.n;
  in.colptr = p.colptr.data();
  in.sub = p.sub.data();
  in.val = p.val.data();
  in.c = p.c.data();
  in.b = p.b.data();
  in.bl = p.bl.data();
  in.bu = p.bu.data();
  return in;
}

namespace {

// The simplex's polls reach the task's limits and callback.
struct simplexwatch {
  zlmtaskt *task;
  int32_t stop = ZOLMALOG_GO_ON;
};

int32_t zolmasimng_enginecallback(void *handle, int32_t code, int64_t, const simtask_infoout *)
{
  if (code != SIM_CB_POLL) return 0;
  auto *w = static_cast<simplexwatch *>(handle);
  w->stop = lo_logcallbackcode(w->task, ZLM_CALLBACK_HEARTBEAT);
  return w->stop != ZOLMALOG_GO_ON ? 1 : 0;
}

}  // namespace

simtask_settings zolmasimng_putsettings(const zlmtaskt *task, int32_t primal, double lowercut,
                                        double uppercut)
{
  simtask_settings set;
  set.algorithm = primal ? SIM_ALG_PRIMAL : SIM_ALG_DUAL;
  const bool extended =
      zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION) == ZLM_SIM_PRECISION_EXTENDED;
  if (extended) set.statetype = SIM_STATETYPE_R128;
  if (zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) == ZLM_SCALING_NONE) set.scale = 0;
  const int32_t maxiter = zolmatask_getint(task, ZLM_IPAR_SIM_MAX_ITERATIONS);
  if (maxiter >= 0) set.max_iter = maxiter;
  // A refactorization count of 0 leaves the engine's own.
  const int32_t refactor = zolmatask_getint(task, ZLM_IPAR_SIM_REFACTOR_FREQ);
  if (refactor > 0) set.refactor_freq = refactor;
  // Without degeneration handling the dual loop perturbs no costs on a
  // stall; the engine's draws start from the task's seed.
  if (zolmatask_getint(task, ZLM_IPAR_SIM_DEGEN) == ZLM_SIM_DEGEN_NONE)
    set.ipar[SIM_IPAR_STALLSTRATEGY] = 1;
  set.lpar[SIM_LPAR_RANDOMSEED] = zolmatask_getint(task, ZLM_IPAR_SIM_SEED);
  // Approximate steepest edge prices the primal loop by its cheap score.
  if (zolmatask_getint(task, ZLM_IPAR_SIM_PRIMAL_SELECTION) == ZLM_SIM_SELECTION_ASE)
    set.ipar[SIM_IPAR_GRADSCORERECIPE] = 1;
  set.primal_partial =
      zolmatask_getint(task, ZLM_IPAR_SIM_PRIMAL_SELECTION) == ZLM_SIM_SELECTION_PARTIAL;
  // The objective cuts of the engine's problem: a dual objective above the
  // upper cut ends the run (every primal point is worse).
  set.dpar[SIM_DPAR_MAX_DUAL_OBJ] = uppercut;
  set.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA] = !(uppercut < HUGE_VAL);
  set.dpar[SIM_DPAR_MIN_PRIMAL_OBJ] = lowercut;
  set.ipar[SIM_IPAR_MIN_PRIMAL_OBJ_NA] = !(lowercut > -HUGE_VAL);
  // The dual loop's row score: squared violations alone for the full and
  // partial choices, over the row's weight for the edge-based ones.
  static const int32_t gradscore[6] = {0, 1, 2, 2, 2, 1};
  const int32_t dualsel = zolmatask_getint(task, ZLM_IPAR_SIM_DUAL_SELECTION);
  if (dualsel >= 0 && dualsel <= 5) set.ipar[SIM_IPAR_DUALGRADSCORE] = gradscore[dualsel];
  // The two low bits of the dual crash: 0 keeps the sparse sprint off,
  // 3 turns it on, 1 and 2 leave the engine's choice.
  const int32_t crash = zolmatask_getint(task, ZLM_IPAR_SIM_DUAL_CRASH) & 3;
  if (crash == 0) set.ipar[SIM_IPAR_SPARSESPRINT] = 1;
  if (crash == 3) set.ipar[SIM_IPAR_SPARSESPRINT] = 2;
  // A progress line every t ticks (t = 0: every iteration, t < 0: none); a
  // heartbeat every a ticks when a is positive.
  const auto ticks = [&](int32_t par) {
    const double v = zolmatask_getdou(task, par);
    return v >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(v);
  };
  const int64_t logfreq = ticks(ZLM_DPAR_LOG_SIM_FREQ_TICKS);
  if (logfreq < 0) set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS] = 0;
  if (logfreq == 0) set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER] = 1;
  if (logfreq > 0) set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS] = logfreq;
  const int64_t alive = ticks(ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS);
  if (alive > 0) set.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS] = alive;
  // The final check's tolerance is the basis tolerance. The primal and
  // dual system tolerances are raised to the precision's power (with the
  // extended precision the loops work to the square of the double ones);
  // the check, ray, infeasibility and complementarity tolerances stay:
  // squared as well, the final check in double of an extended run failed
  // on scfxm1, perold, 80bau3b, greenbea and fit2p, and certificates of
  // small infeasible problems were refused.
  set.tol_check = std::fmax(zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X),
                            zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S));
  const double power = zolmatask_getdou(task, extended ? ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED
                                                       : ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL);
  if (power != 1.0)
    for (double *tol : {&set.tol_x, &set.tol_s}) *tol = std::pow(*tol, power);
  return set;
}

int32_t lo_simplex_run_from(zlmtaskt *task, const loproblem &p, int32_t primal,
                            const uint8_t *start, losolt &bas)
{
  const simlp_input in = zolmasimng_loadproblem(p);
  // The task's cuts in the problem's own terms (minimization, without its
  // constant); a dual form has none.
  double lower = -HUGE_VAL, upper = HUGE_VAL;
  if (!p.dualized) {
    lower = zolmasen_lowerobjcutscaled(task, p.sign) - p.cfix;
    upper = zolmasen_upperobjcutscaled(task, p.sign) - p.cfix;
  }
  simtask_settings set = zolmasimng_putsettings(task, primal, lower, upper);
  simplexwatch watch{task};
  simtask_result res;
  int32_t r = SIM_RES_OK;
  double cond = -1.0;
  try {
    const simtask_settings table = simtask_settings_from_knobs(set);
    simtask engine(task->sys, nullptr, nullptr, &table);
    engine.put_callback(&watch, zolmasimng_enginecallback);
    r = simtask_optimize_task(engine, in, start, res);
    // The final basis's condition estimate, when the engine has a factor.
    uint8_t unavailable = 1;
    double value = 0.0;
    if (engine.get_measure(SIM_MEASURE_BASIS_COND, &unavailable, &value) == SIM_RES_OK &&
        !unavailable)
      cond = value;
  } catch (const std::bad_alloc &) {
    r = SIM_RES_SPACE;
  }
  const int32_t d = zolmasimng_simresponse(task, r);
  if (d != ZLM_RES_OK) return d;
  zolmasimng_getsolution(p, res, bas);
  bas.basiscond = cond;
  zolmasimng_putinfo(task, res);
  if (r == SIM_RES_USER_STOP)
    return watch.stop == ZOLMALOG_STOP_TIME    ? ZLM_RES_TRM_MAX_TIME
           : watch.stop == ZOLMALOG_STOP_TICKS ? ZLM_RES_TRM_MAX_TICKS
                                               : ZLM_RES_TRM_USER_CALLBACK;
  if (r == SIM_RES_MAX_ITER) return ZLM_RES_TRM_MAX_ITERATIONS;
  if (r == SIM_RES_STALL) return ZLM_RES_TRM_STALL;
  if (r == SIM_RES_OBJECTIVE_RANGE) return ZLM_RES_TRM_OBJECTIVE_RANGE;
  return ZLM_RES_OK;
}

void zolmasimng_putinfo(zlmtaskt *task, const simtask_result &res)
{
  task->iinf[ZLM_IINF_SIM_DUAL_ITER] = static_cast<int32_t>(res.iter_dual);
  task->iinf[ZLM_IINF_SIM_PRIMAL_ITER] = static_cast<int32_t>(res.iter_primal);
}

int32_t zolmasimng_simresponse(zlmtaskt *task, int32_t r)
{
  switch (r) {
  case SIM_RES_OK:
  case SIM_RES_MAX_ITER:
  case SIM_RES_STALL:
  case SIM_RES_OBJECTIVE_RANGE:
  case SIM_RES_USER_STOP: return ZLM_RES_OK;
  case SIM_RES_SPACE: return resreport_err_space(__FILE__, __LINE__, task);
  case SIM_RES_FINAL_SOLUTION: return resreport_err_final_solution(__FILE__, __LINE__, task);
  case SIM_RES_ALG_PRECONDITION: {
    // An engine step ran without what it needs: an internal fault that ends
    // the process, unless an exit function takes it (never a success then).
    const int32_t r =
        zolmasys_fatalstop(task, __FILE__, __LINE__, "Reached SIM_RES_ALG_PRECONDITION\n");
    return r != ZLM_RES_OK ? r : ZLM_RES_ERR_INTERNAL;
  }
  default: return resreport_err_internal(__FILE__, __LINE__, task, "the simplex optimizer failed");
  }
}

int32_t lo_simplex_run(zlmtaskt *task, const loproblem &p, int32_t primal, losolt &bas)
{
  return lo_simplex_run_from(task, p, primal, nullptr, bas);
}
