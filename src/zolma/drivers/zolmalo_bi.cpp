// The linear optimizer's basis identification: the task's parameters and
// progress codes around purify_optimize. The interior solution of a
// presolved problem becomes a basic solution of the same problem; a basis
// the simplex engine did not verify is handed back with status unknown,
// never as an optimum or certificate.
//
// Information items: the time of the stage, of the proposal, of the dual
// and primal pushes (the dual and primal phases, their basis changes
// counted as their iterations) and of the double and double-double
// clean-up runs with their iterations.
#include "cpub/osutil.h"
#include "lo/purify.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

struct biprogress {
  zlmtaskt *task;
  const purify_stats *stats;
  int32_t stop = ZOLMALOG_GO_ON;
};

int32_t progress(void *handle, int32_t event)
{
  auto *pr = static_cast<biprogress *>(handle);
  int32_t code = ZLM_CALLBACK_HEARTBEAT;
  switch (event) {
  case PURIFY_EVENT_BEGIN_INIT: code = ZLM_CALLBACK_BEGIN_BI_INITIALIZE; break;
  case PURIFY_EVENT_END_INIT: code = ZLM_CALLBACK_END_BI_INITIALIZE; break;
  case PURIFY_EVENT_BEGIN_DUAL: code = ZLM_CALLBACK_BEGIN_BI_DUAL; break;
  case PURIFY_EVENT_END_DUAL: code = ZLM_CALLBACK_END_BI_DUAL; break;
  case PURIFY_EVENT_BEGIN_PRIMAL: code = ZLM_CALLBACK_BEGIN_BI_PRIMAL; break;
  case PURIFY_EVENT_END_PRIMAL: code = ZLM_CALLBACK_END_BI_PRIMAL; break;
  case PURIFY_EVENT_DUAL: code = ZLM_CALLBACK_UPDATE_BI_DUAL; break;
  case PURIFY_EVENT_PRIMAL: code = ZLM_CALLBACK_UPDATE_BI_PRIMAL; break;
  case PURIFY_EVENT_BEGIN_OPTIMIZER: code = ZLM_CALLBACK_BEGIN_BI_OPTIMIZER; break;
  case PURIFY_EVENT_END_OPTIMIZER: code = ZLM_CALLBACK_END_BI_OPTIMIZER; break;
  case PURIFY_EVENT_BEGIN_PDS: code = ZLM_CALLBACK_BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX; break;
  case PURIFY_EVENT_PDS: code = ZLM_CALLBACK_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX; break;
  case PURIFY_EVENT_END_PDS: code = ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX; break;
  default: break;
  }
  // The primal-dual simplex clean-up as its reports and its end show it.
  const purify_pds_progress &ps = pr->stats->pds;
  if (event == PURIFY_EVENT_PDS) {
    int64_t *l = pr->task->liinfprivate;
    l[ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_ITER] = ps.primaliter;
    l[ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_DUAL_ITER] = ps.dualiter;
    l[ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_PRIMAL_NUM_INFEAS] = ps.npinf;
    l[ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_DUAL_NUM_INFEAS] = ps.ndinf;
    l[ZOLMA_PLIINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_NUM_RESTARTS] = ps.restarts;
    pr->task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_CONVERGENCE] = ps.lambda;
  }
  if (event == PURIFY_EVENT_BEGIN_PDS || event == PURIFY_EVENT_PDS ||
      event == PURIFY_EVENT_END_PDS) {
    // A restart runs in double-double.
    pr->task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = ps.restarts > 0 ? 128 : 64;
    pr->task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_PRIMAL_DUAL_SIMPLEX_TIME] =
        osutil_tickstosec(ps.ticks);
  }
  // The phase times as the end codes report them.
  double *pd = pr->task->dinfprivate;
  pd[ZOLMA_PDINF_CURRENT_BI_INIT_TIME] = pr->stats->inittime;
  pd[ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME] = pr->stats->pushtime;
  pd[ZOLMA_PDINF_CURRENT_BI_DUAL_TIME] = pr->stats->crash.dualtime;
  pd[ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME] = pr->stats->time64 + pr->stats->time128;
  // The pushes' counts as the update codes report them.
  int64_t *pl = pr->task->liinfprivate;
  pl[ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES] = pr->stats->crash.dualpushes;
  pl[ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES_REMAINING] = pr->stats->crash.dualremaining;
  pl[ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES] = pr->stats->crash.pushes;
  pl[ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES_REMAINING] = pr->stats->crash.primalremaining;
  const int32_t r = lo_logcallbackcode(pr->task, code);
  if (r != ZOLMALOG_GO_ON && pr->stop == ZOLMALOG_GO_ON) pr->stop = r;
  return r;
}

void storestats(zlmtaskt *task, const purify_stats &st, double total)
{
  const double clean = st.time64 + st.time128;
  task->liinf[ZLM_LIINF_BI_PRIMAL_ITER] = st.crash.pushpivots;
  task->liinf[ZLM_LIINF_BI_DUAL_ITER] = st.crash.dualpivots;
  task->liinf[ZLM_LIINF_BI_CLEAN_ITER] = st.iter64 + st.iter128;
  task->dinf[ZLM_DINF_BI_PRIMAL_TIME] = st.pushtime;
  task->dinf[ZLM_DINF_BI_DUAL_TIME] = st.crash.dualtime;
  task->dinf[ZLM_DINF_BI_OPTIMIZER_64BIT_TIME] = st.time64;
  task->dinf[ZLM_DINF_BI_OPTIMIZER_128BIT_TIME] = st.time128;
  task->dinf[ZLM_DINF_BI_OPTIMIZER_TIME] = clean;
  task->dinf[ZLM_DINF_BI_CLEAN_TIME] = clean;
  task->dinf[ZLM_DINF_BI_TIME] = total;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_PRIMAL_ITER] = st.crash.pushpivots;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_DUAL_ITER] = st.crash.dualpivots;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_64BIT_ITER] = st.iter64;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_128BIT_ITER] = st.iter128;
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_OPTIMIZER_ITER] = st.iter64 + st.iter128;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_INIT_TIME] = st.inittime;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_PRIMAL_TIME] = st.pushtime;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_DUAL_TIME] = st.crash.dualtime;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_64BIT_TIME] = st.time64;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_128BIT_TIME] = st.time128;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_OPTIMIZER_TIME] = clean;
  task->dinfprivate[ZOLMA_PDINF_CURRENT_BI_TIME] = total;
}

}  // namespace

int32_t lo_identifybasis(zlmtaskt *task, const loproblem &p, const losolt &itr, losolt &bas)
{
  const int64_t t0 = osutil_now();
  bas = losolt{};
  purify_stats stats;
  biprogress pr{task, &stats};
  pr.stop = lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_BI);
  const simlp_input in = lo_simplex_input(p);
  purify_settings set;
  set.tol_x = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  set.tol_s = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S);
  set.scale = zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) != ZLM_SCALING_NONE;
  set.max_iter = zolmatask_getint(task, ZLM_IPAR_BI_MAX_ITERATIONS);
  set.boost = zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION_BOOST) != 0;
  int32_t pointstatus = SIM_SOLSTA_UNKNOWN;
  if (itr.status == LO_SOL_STA_PRIM_INFEAS_CER) pointstatus = SIM_SOLSTA_PRIMAL_INFEAS_CER;
  if (itr.status == LO_SOL_STA_DUAL_INFEAS_CER) pointstatus = SIM_SOLSTA_DUAL_INFEAS_CER;
  const purify_point pt{itr.xx.data(), itr.slx.data(), itr.sux.data()};
  simtask_result res;
  bool verified = false;
  int32_t r = PURIFY_RES_STOPPED;
  if (pr.stop == ZOLMALOG_GO_ON)
    r = purify_optimize(task->sys, in, set, pt, pointstatus, progress, &pr, res, &verified, stats);
  int32_t code = ZLM_RES_OK;
  if (pr.stop != ZOLMALOG_GO_ON)
    code = lo_progress_trmcode(task, pr.stop);
  else if (r == PURIFY_RES_SPACE)
    code = resreport_err_space(__FILE__, __LINE__, task);
  else if (r == PURIFY_RES_MAX_ITER && !zolmatask_getint(task, ZLM_IPAR_BI_IGNORE_MAX_ITER))
    code = ZLM_RES_TRM_MAX_ITERATIONS;
  // The engine's last basis is handed back also when unverified: a basic
  // solution with status unknown, never an unproven optimum or certificate.
  if ((code == ZLM_RES_OK || code == ZLM_RES_TRM_MAX_ITERATIONS) &&
      res.colsta.size() == static_cast<size_t>(p.n) + static_cast<size_t>(p.m)) {
    if (!verified) res.solsta = SIM_SOLSTA_UNKNOWN;
    lo_simplex_tosol(p, res, bas);
  }
  storestats(task, stats, osutil_tickstosec(osutil_elapsed(t0)));
  lo_logcallbackcode(task, ZLM_CALLBACK_END_BI);
  return code;
}
