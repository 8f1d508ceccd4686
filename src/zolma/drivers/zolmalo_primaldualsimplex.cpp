// The primal-dual simplex run of the linear optimizer: the task's
// parameters and progress codes around purify_optimize_pds, which starts
// from the basis and factor that a purification object's set-up makes on
// the run's view. The run works on the scaled basis-identification problem
// (lo_bi_makelodata: every row with a slack column, rows and columns
// scaled by the LO layer's scaling, slack columns at unit coefficients),
// whose artificial slack columns are the view's row logicals. The simplex
// engine judges the final basis on p itself, so that activity statuses,
// values and duals come back in p's units; a basis the engine did not
// verify is handed back with status unknown.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "cpub/osutil.h"
#include "lo/lodata.h"
#include "lo/purify.h"
#include "lo/purify_object.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

// The run's dual tolerance in the units of the scaled problem.
constexpr double PDS_DUAL_TOL = 1e-10;

// The starting basis: per row its slack column of the scaled problem lo,
// a natural one (a unit singleton of zero cost) where the row has one,
// else the row's logical (the view's own artificial slack column); every
// other column nonbasic. Such a basis is diagonal, so always regular.
// Statuses of the n columns and then the m logicals.
std::vector<uint8_t> slackstart(const lodata &lo, int32_t n)
{
  const int32_t m = lo.numcon;
  std::vector<uint8_t> from(static_cast<size_t>(n) + static_cast<size_t>(m), SIM_LL);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = lo.slackcol[i];
    from[static_cast<size_t>(k < n ? int64_t{k} : int64_t{n} + i)] = SIM_BS;
  }
  return from;
}

// The columns j < n of the scaled problem lo (those of p) as the engine's
// input, read in place (colptr receives their n + 1 offsets): the
// artificial slack columns are left to the view's row logicals.
simlp_input scaledinput(const lodata &lo, int32_t n, std::vector<int64_t> &colptr)
{
  colptr.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t j = 0; j < n; ++j) colptr[j] = lo.acolptr[j];
  if (n > 0) colptr[n] = lo.acolptr[n - 1] + lo.acolnz[n - 1];
  simlp_input in;
  in.m = lo.numcon;
  in.n = n;
  in.colptr = colptr.data();
  in.sub = lo.acolsub;
  in.val = lo.acolval;
  in.c = lo.c;
  in.b = lo.b;
  in.bl = lo.blx;
  in.bu = lo.bux;
  return in;
}

// The purification's bound class of each column of the view (its row
// logicals included): equal bounds 2, a finite lower bound 0, no bound 4,
// only an upper bound 1.
std::vector<int32_t> boundclasses(const lopro &lp)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  std::vector<int32_t> codes(static_cast<size_t>(lp.ntot), 0);
  for (int32_t j = 0; j < lp.ntot; ++j) {
    if (lp.l[j] == lp.u[j])
      codes[j] = 2;
    else if (lp.l[j] > -INF)
      codes[j] = 0;
    else
      codes[j] = lp.u[j] < INF ? 1 : 4;
  }
  return codes;
}

}  // namespace

int32_t lo_pds_progress(void *closure, const purify_pds_progress &st)
{
  auto *pc = static_cast<lo_progressctx *>(closure);
  if (!pc) return ZOLMALOG_GO_ON;
  std::atomic_ref<int32_t> own(pc->stop);
  if (pc->rec) {
    if (const int32_t s = pc->rec->stop.load()) return s;
  } else if (const int32_t s = own.load()) {
    return s;
  }
  zlmtaskt *task = pc->task;
  pc->work = st.work;
  const double w = static_cast<double>(st.work) + pc->basework;
  const bool owner = lo_progress_isowner(*pc);
  if (owner) task->dinf[ZLM_DINF_OPTIMIZER_TICKS] = w;
  int32_t r = ZOLMALOG_GO_ON;
  if (!owner) {
    // A member on another thread leaves the task's items, its limits and
    // the user's callback to the owner.
  } else if (st.event == PURIFY_EVENT_PDS) {
    task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER] = st.primaliter;
    task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_DUAL_ITER] = st.dualiter;
    task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS] = st.npinf;
    task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS] = st.ndinf;
    task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS] = st.restarts;
    task->dinfprivate[ZOLMA_PDINF_PRIMAL_DUAL_SIMPLEX_CONVERGENCE] = st.lambda;
    task->dinfprivate[ZOLMA_PDINF_PRIMAL_DUAL_SIMPLEX_TIME] = osutil_tickstosec(st.ticks);
    r = lo_logcallbackcode(task, ZLM_CALLBACK_PRIMAL_DUAL_SIMPLEX);
  } else {
    zolmalog_checklimits(task, osutil_tickstosec(osutil_elapsed(pc->starttick)), w, &r);
  }
  // Past the work at which another member won (the record's limit, or the
  // closure's own for a run of its own): this run alone stops.
  const bool over =
      r == ZOLMALOG_GO_ON &&
      (pc->rec
           ? static_cast<uint64_t>(st.work) > static_cast<uint64_t>(lo_stoprec_getlimit(*pc->rec))
           : pc->worklimit >= 0.0 && static_cast<double>(st.work) > pc->worklimit);
  if (over) r = ZOLMALOG_STOP_CALLBACK;
  if (r != ZOLMALOG_GO_ON) {
    if (pc->rec && !over) r = lo_stoprec_setstop(*pc->rec, r);
    int32_t none = 0;
    if (!own.compare_exchange_strong(none, r)) r = none;
  }
  return r;
}

int32_t lo_pds_run(zlmtaskt *task, const loproblem &p, losolt &bas, const lo_progressctx *pc)
{
  // A run of its own counts its work from the driver's so far.
  lo_progressctx own = pc ? *pc : lo_progressctx{task, nullptr, 0, osutil_now()};
  if (!own.rec) own.basework = task->dinf[ZLM_DINF_OPTIMIZER_TICKS];
  own.stop = 0;
  return lo_pds_run(task, p, bas, own);
}

int32_t lo_pds_run(zlmtaskt *task, const loproblem &p, losolt &bas, lo_progressctx &pc)
{
  const int64_t t0 = osutil_now();
  const bool silent = pc.silent != 0;
  losol_free(task, bas);
  // The scaled problem; without it neither the begin nor the end code is
  // sent.
  lodata *lo = nullptr;
  int32_t nart = 0;
  std::vector<double> rs, cs;
  const int32_t made = lo_bi_makelodata(task, p, &lo, &nart, rs, cs);
  if (made != ZLM_RES_OK) {
    lodata_free(&lo);
    return made;
  }
  std::vector<uint8_t> from;
  std::vector<int64_t> colptr;
  simlp_input scaled;
  try {
    from = slackstart(*lo, p.n);
    scaled = scaledinput(*lo, p.n, colptr);
  } catch (const std::bad_alloc &) {
    lodata_free(&lo);
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  const int32_t numvar = lo->numvar;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_NUMCON] = p.m;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_NUMVAR] = numvar;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_PRIMAL_DUAL_SIMPLEX_DUALIZED] = p.dualized;
  task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = 64;
  const int32_t stop =
      silent ? ZOLMALOG_GO_ON : lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_PRIMAL_DUAL_SIMPLEX);
  if (stop != ZOLMALOG_GO_ON) {
    lodata_free(&lo);
    return lo_progress_trmcode(task, stop);
  }
  // The run's view is the scaled problem in its own units; the engine
  // judges the run's final basis on p itself, with its own scaling, so
  // that the solution comes back in p's units.
  const simlp_input in = zolmasimng_loadproblem(p);
  purify_pds_settings set;
  set.scale = zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) != ZLM_SCALING_NONE;
  if (zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION) == ZLM_SIM_PRECISION_EXTENDED)
    set.statetype = SIM_STATETYPE_R128;
  const int32_t maxiter = zolmatask_getint(task, ZLM_IPAR_SIM_MAX_ITERATIONS);
  if (maxiter >= 0) set.max_iter = maxiter;
  set.boost = zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION_BOOST) != 0;
  // A reduced cost of the scaled problem is d_j·s_j: below the run's
  // default dual tolerance 1e-9 there, perold's final basis was 2e-8 dual
  // infeasible in p (its dual objective 1.1e-9 off); 1e-10 takes the same
  // number of steps on Netlib but one.
  set.tol_s = PDS_DUAL_TOL;
  set.progress = lo_pds_progress;
  set.handle = &pc;
  simtask_result res;
  purify_pds_stats stats;
  // The purification object over the run's view: its set-up picks the
  // starting basis among the candidates (the basic columns of the slack
  // start) by a trial factorization and factors it; the run takes the view
  // and the factor over from it and releases them.
  int32_t r = PURIFY_RES_OK;
  purifyt *obj = nullptr;
  try {
    lopro lp;
    // The view copies the scaled problem, which goes before the run.
    const bool built = lopro_build(lp, scaled, false);
    lodata_free(&lo);
    if (!built) {
      r = PURIFY_RES_INVALID;
    } else {
      obj = purify_create(task->sys, lp.m, lp.ntot);
      if (!obj) r = PURIFY_RES_SPACE;
    }
    std::unique_ptr<simfactor<double>> fac;
    if (r == PURIFY_RES_OK) {
      purify_putiparam(obj, 4, 100000000000);
      purify_putiparam(obj, 3, 1000000);
      fac = std::make_unique<simfactor<double>>();
      fac->create(task->sys, lp.m);
      std::vector<int32_t> cand;
      for (int32_t j = 0; j < lp.ntot; ++j)
        if (from[j] == SIM_BS) cand.push_back(j);
      const std::vector<int32_t> codes = boundclasses(lp);
      r = purify_initialize(obj, lp, codes.data(), cand.data(), static_cast<int32_t>(cand.size()),
                            fac.get());
    }
    if (r == PURIFY_RES_OK) r = purify_optimize_pds(obj, in, set, res, stats, lp, fac);
  } catch (const simfactor_error &) {
    r = PURIFY_RES_SPACE;
  } catch (const std::bad_alloc &) {
    r = PURIFY_RES_SPACE;
  }
  lodata_free(&lo);
  purify_free(&obj);
  // The run's work is its parametric runs'.
  pc.work = stats.work;
  // A stop through the progress function is the router's answer; the
  // engine's failure to take the problem is no failure of its bounds.
  int32_t code = ZLM_RES_OK;
  if ((r == PURIFY_RES_STOPPED || r == PURIFY_RES_TIME_LIMIT || r == PURIFY_RES_TICK_LIMIT) &&
      pc.stop != ZOLMALOG_GO_ON)
    code = lo_progress_trmcode(task, pc.stop);
  else if (r == PURIFY_RES_SPACE)
    code = resreport_err_space(__FILE__, __LINE__, task);
  else if (r == PURIFY_RES_INVALID)
    code = resreport_err_internal(__FILE__, __LINE__, task,
                                  "the primal-dual simplex optimizer failed");
  else
    code = lo_purify_code(__LINE__, task, r);
  // At the iteration limit the last basis comes back with the status the
  // engine's check gave it (unknown unless it holds). Any other stop or
  // failure leaves no solution.
  if ((code == ZLM_RES_OK || code == ZLM_RES_TRM_MAX_ITERATIONS) &&
      res.x.size() == static_cast<size_t>(p.n)) {
    const int32_t c = losol_create(task, p.m, p.n, bas);
    if (c == ZLM_RES_OK)
      zolmasimng_getsolution(p, res, bas);
    else
      code = c;
    // A basic solution's bound duals by status.
    if (c == ZLM_RES_OK &&
        !purify_writeback(res, p.n, p.bl.data(), p.bu.data(), bas.var_act_sta.data(),
                          bas.slx.data(), bas.sux.data()))
      code = resreport_err_internal(__FILE__, __LINE__, task, "invalid basis statuses");
  }
  task->liinf[ZLM_LIINF_SIMPLEX_ITER] = stats.iter64 + stats.iter128 + stats.checkiter;
  // The parametric run's primal and dual steps with the engine's check.
  task->iinf[ZLM_IINF_SIM_DUAL_ITER] = static_cast<int32_t>(stats.dualiter + res.iter_dual);
  task->iinf[ZLM_IINF_SIM_PRIMAL_ITER] = static_cast<int32_t>(stats.primaliter + res.iter_primal);
  task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER] = stats.primaliter;
  task->liinfprivate[ZOLMA_PLIINF_PRIMAL_DUAL_SIMPLEX_DUAL_ITER] = stats.dualiter;
  task->iinfprivate[ZOLMA_PIINF_PRIMAL_DUAL_SIMPLEX_SOLUTION_STATUS] =
      lo_solsta_dualmap(task, lo_losolsta_to_solsta(task, bas.status), p.dualized);
  task->dinfprivate[ZOLMA_PDINF_PRIMAL_DUAL_SIMPLEX_TIME] = osutil_tickstosec(osutil_elapsed(t0));
  if (!silent) lo_logcallbackcode(task, ZLM_CALLBACK_END_PRIMAL_DUAL_SIMPLEX);
  return code;
}
