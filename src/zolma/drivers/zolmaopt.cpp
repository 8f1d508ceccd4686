// The optimize entry (see zolmaopt.h). A local run always starts with the
// begin callback and ends with the end callback, the optimizer time and
// ZLM_IINF_OPTIMIZE_RESPONSE, also when it is refused early. Every refusal
// is reported once and becomes the result.
//
// Choice of optimizer: the mixed-integer optimizer takes ZLM_OPTIMIZER_MIXED_INT,
// and ZLM_OPTIMIZER_FREE on an integer task (integer variables or
// disjunctive constraints) with ZLM_IPAR_MIO_MODE on; any other optimizer on
// such a task with the mode on is refused. Everything else goes to the
// continuous dispatch, where integer restrictions are ignored.
#include "zolma/drivers/zolmaopt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmabuf.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadomain.h"
#include "zolma/zolmaenv.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

int32_t ipar(const zlmtaskt *task, int32_t param) { return zolmatask_getint(task, param); }

bool isinteger(const zlmtaskt *task)
{
  return zolmadat_getnumintvar(task) > 0 || zolmadat_hasdjc(task);
}

// A parallel-loop context for the task when it has none; *made tells
// whether this call made it (and must destroy it).
int32_t attachcontext(zlmtaskt *task, bool *made)
{
  *made = false;
  if (task->cotton) return ZLM_RES_OK;
  if (zolmasys_createcotton(task->env, ipar(task, ZLM_IPAR_NUM_THREADS), &task->cotton))
    return resreport_err_space(__FILE__, __LINE__, task);
  *made = true;
  return ZLM_RES_OK;
}

void detachcontext(zlmtaskt *task, bool made)
{
  if (made) zolmasys_destroycotton(&task->cotton);
}

// ---- Continuous dispatch -----------------------------------------------------------------

enum class route { conic, quadratic, hotsimplex, linear, legacy, refuse };

bool isplainsimplex(int32_t opt)
{
  return opt == ZLM_OPTIMIZER_PRIMAL_SIMPLEX || opt == ZLM_OPTIMIZER_DUAL_SIMPLEX ||
         opt == ZLM_OPTIMIZER_FREE_SIMPLEX;
}

// The driver for the task by the first matching rule. A quadratic task is
// refused by the optimizers that have no quadratic path (the concurrent
// and the legacy interior-point optimizer), which would otherwise solve it
// without its quadratic terms.
route choose(const zlmtaskt *task, int32_t opt)
{
  const bool conic = zolmadat_hasconic(task), quadratic = !zolmadat_hasnoq(task);
  const bool allowed = task->conicallowed != 0;
  if (opt == ZLM_OPTIMIZER_CONIC || (conic && opt == ZLM_OPTIMIZER_FREE)) return route::conic;
  if (conic && !allowed) return route::refuse;
  if ((opt == ZLM_OPTIMIZER_INTPNT || opt == ZLM_OPTIMIZER_FREE) && quadratic && !conic)
    return route::quadratic;
  const bool simplex = isplainsimplex(opt) || opt == ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX;
  if (simplex && !zolmadat_islinear(task) && !allowed) return route::refuse;
  if (quadratic && !allowed &&
      (opt == ZLM_OPTIMIZER_CONCURRENT || opt == ZLM_OPTIMIZER_DEPRECATED_INTPNT))
    return route::refuse;
  if (opt == ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX) return route::linear;
  if (isplainsimplex(opt))
    return zolmasol_isdefined(task, ZLM_SOL_BAS) && ipar(task, ZLM_IPAR_SIM_HOTSTART) != 0
               ? route::hotsimplex
               : route::linear;
  if (opt == ZLM_OPTIMIZER_FREE || opt == ZLM_OPTIMIZER_INTPNT ||
      opt == ZLM_OPTIMIZER_CONCURRENT)
    return route::linear;
  if (opt == ZLM_OPTIMIZER_DEPRECATED_INTPNT) return route::legacy;
  return route::refuse;
}

int32_t rundriver(zlmtaskt *task, route r)
{
  switch (r) {
  case route::conic: return zolmaco_optimize(task);
  case route::quadratic: return zolmaqo_optimize(task);
  case route::hotsimplex: return zolmasimng_optimize(task);
  case route::linear: return lo_optimize(task);
  case route::legacy: return zolmaiplo_legacy_optimize(task);
  default: return ZLM_RES_OK;
  }
}

// ---- Mixed-integer path ---------------------------------------------------------------------

// The task kinds the mixed-integer optimizer refuses: quadratic terms with
// cones, quadratic terms with disjunctive constraints, and semidefinite
// parts (matrix variables, cones of other types, semidefinite ACC domains).
int32_t checkmixedinteger(zlmtaskt *task)
{
  if (const int32_t r = zolmadat_checkmixedconicnl(task)) return r;
  if (!zolmadat_hasnoq(task) && zolmadat_hasdjc(task))
    return resreport_err_inv_optimizer(__FILE__, __LINE__, task, ZLM_OPTIMIZER_MIXED_INT);
  int32_t counts[7] = {};
  zolmadat_countconetypes(task, counts);
  const int32_t supported = counts[ZLM_CT_QUAD] + counts[ZLM_CT_RQUAD] + counts[ZLM_CT_PEXP] +
                            counts[ZLM_CT_DEXP] + counts[ZLM_CT_PPOW] + counts[ZLM_CT_DPOW];
  if (task->numbarvar > 0 || supported != task->numcone)
    return resreport_err_global_inv_conic_problem(__FILE__, __LINE__, task);
  for (int64_t i = 0; i < zolmaacc_getnumacc(task); ++i)
    if (zolmadomain_gettype(task, zolmaacc_getdomidx(task, i)) == ZLM_DOMAIN_SVEC_PSD_CONE)
      return resreport_err_global_inv_conic_problem(__FILE__, __LINE__, task);
  return ZLM_RES_OK;
}

int32_t mixedinteger(zlmtaskt *task)
{
  bool made = false;
  if (const int32_t r = attachcontext(task, &made)) return r;
  int32_t r = checkmixedinteger(task);
  if (r == ZLM_RES_OK) r = ZLMI_miomain(task);
  detachcontext(task, made);
  return r;
}

// ---- Local run ----------------------------------------------------------------------------

// The information items of a run start from these values; the read
// statistics of A and Q (ZLM_LIINF_RD_NUMANZ, ZLM_LIINF_RD_NUMQNZ) and every
// item not named here keep theirs.
void resetinfo(zlmtaskt *task)
{
  zolmainfo_putiinfprivate(task, ZOLMA_PIINF_OPT_OBJECTIVE_SENSE, zolmadat_getobjsense(task));
  zolmainfo_putiinf(task, ZLM_IINF_OPT_NUMCON, task->numcon);
  zolmainfo_putiinf(task, ZLM_IINF_OPT_NUMVAR, task->numvar);
  for (int32_t k : {ZLM_DINF_INTPNT_TIME, ZLM_DINF_INTPNT_ORDER_TIME,
                    ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS, ZLM_DINF_PRESOLVE_TIME, ZLM_DINF_BI_TIME,
                    ZLM_DINF_BI_PRIMAL_TIME, ZLM_DINF_BI_DUAL_TIME, ZLM_DINF_BI_CLEAN_TIME})
    zolmainfo_putdinf(task, k, 0.0);
  for (int32_t k : {ZLM_IINF_INTPNT_ITER, ZLM_IINF_INTPNT_SOLVE_DUAL,
                    ZLM_IINF_INTPNT_FACTOR_DIM_DENSE, ZLM_IINF_SIM_PRIMAL_ITER,
                    ZLM_IINF_SIM_DUAL_ITER})
    zolmainfo_putiinf(task, k, 0);
  for (int32_t k : {ZOLMA_PIINF_INTPNT_FACTOR_DIM, ZOLMA_PIINF_PRESOLVE_ELI_NUM_TRIES,
                    ZOLMA_PIINF_PRESOLVE_NUM_ELIMNS, ZOLMA_PIINF_PRESOLVE_NUM_DOU_BLOCKS,
                    ZOLMA_PIINF_PRESOLVE_LINDEP_NUM_TRIES, ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEPS,
                    ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEPS, ZOLMA_PIINF_BI_PRIMAL_INFO,
                    ZOLMA_PIINF_BI_DUAL_INFO})
    zolmainfo_putiinfprivate(task, k, 0);
  for (int32_t k : {ZOLMA_PDINF_INTPNT_FACTOR_SCHUR_FLOPS, ZOLMA_PDINF_INTPNT_FACTOR_SPARSE_L_FLOPS,
                    ZOLMA_PDINF_INTPNT_FACTOR_DENSE_L_FLOPS,
                    ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTA_FLOPS,
                    ZOLMA_PDINF_INTPNT_FACTOR_DENSE_DOTATDOTA_FLOPS, ZOLMA_PDINF_BI_PRIMAL_OBJ,
                    ZOLMA_PDINF_BI_PRIMAL_FEAS, ZOLMA_PDINF_BI_DUAL_OBJ, ZOLMA_PDINF_BI_DUAL_FEAS,
                    ZOLMA_PDINF_BI_INIT_TIME})
    zolmainfo_putdinfprivate(task, k, 0.0);
  for (int32_t k = 0; k < ZOLMA_NUM_LIINF; ++k)
    if (k != ZLM_LIINF_RD_NUMANZ && k != ZLM_LIINF_RD_NUMQNZ) zolmainfo_putliinf(task, k, 0);
  for (int32_t k = 0; k < ZOLMA_NUM_LIINF_PRIVATE; ++k) zolmainfo_putliinfprivate(task, k, 0);
}

int32_t choosepath(zlmtaskt *task)
{
  const int32_t opt = ipar(task, ZLM_IPAR_OPTIMIZER);
  const bool integer = isinteger(task), mio = ipar(task, ZLM_IPAR_MIO_MODE) != 0;
  if (integer && mio && task->conicallowed == 0 && opt != ZLM_OPTIMIZER_MIXED_INT &&
      opt != ZLM_OPTIMIZER_FREE)
    return resreport_err_inv_optimizer(__FILE__, __LINE__, task, opt);
  if (opt == ZLM_OPTIMIZER_MIXED_INT || (opt == ZLM_OPTIMIZER_FREE && integer && mio))
    return mixedinteger(task);
  return zolmaopt_optimizecontinuous(task);
}

// The information items of every defined solution, stopping at the first
// failure.
int32_t refreshsolutioninfo(zlmtaskt *task)
{
  for (int32_t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    if (zolmasol_isdefined(task, s))
      if (const int32_t r = ZLM_updatesolutioninfo(task, s)) return r;
  return ZLM_RES_OK;
}

// The optimizers take a power cone as its two weighted members on the left
// and at least one member on the right. A task may hold a legacy power cone
// of fewer members (one has no meaning, two only say that both are
// nonnegative, as bounds do); optimizing such a task is refused.
int32_t checkpowercones(zlmtaskt *task)
{
  for (int32_t c = 0; c < task->numcone; ++c) {
    const int32_t ct = zolmadat_getconetype(task, c);
    if ((ct == ZLM_CT_PPOW || ct == ZLM_CT_DPOW) && zolmadat_getconesize(task, c) < 3)
      return resreport_err_cone_size(__FILE__, __LINE__, task, "At least", 3,
                                     ct == ZLM_CT_PPOW ? "PPOW" : "DPOW");
  }
  return ZLM_RES_OK;
}

}  // namespace

bool zolmaopt_istermination(int32_t code) { return code >= ZLM_RES_TRM_MAX_ITERATIONS; }

void zolmadat_setconicallowed(zlmtaskt *task) { task->conicallowed = 1; }

int32_t zolmaopt_optimizecontinuous(zlmtaskt *task)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  task->intpntheader = 0;
  bool made = false;
  int32_t r = attachcontext(task, &made);
  const int32_t opt = ipar(task, ZLM_IPAR_OPTIMIZER);
  const route way = choose(task, opt);
  if (way == route::refuse)
    r = resreport_err_inv_optimizer(__FILE__, __LINE__, task, opt);
  else if (r == ZLM_RES_OK)
    r = rundriver(task, way);
  detachcontext(task, made);
  return r;
}

int32_t zolmaopt_optimizelocal(zlmtaskt *task)
{
  sysenv_timerstart(task->sys, &task->optclock);
  zolmainfo_putdinf(task, ZLM_DINF_OPTIMIZER_TIME, 0.0);
  ++task->numoptimize;
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_OPTIMIZER);
  systimert start;
  sysenv_timerstart(task->sys, &start);
  zolmabuf_releaseall(task);

  int32_t r = ZLM_RES_OK;
  const int32_t sense = zolmadat_getobjsense(task);
  if (sense != ZLM_OBJECTIVE_SENSE_MINIMIZE && sense != ZLM_OBJECTIVE_SENSE_MAXIMIZE) {
    r = resreport_err_undefined_objective_sense(__FILE__, __LINE__, task);
  } else {
    task->headermark = 0;
    resetinfo(task);
    sysenv_setspincount(task->sys, ipar(task, ZLM_IPAR_MT_SPINCOUNT));
    r = checkpowercones(task);
    if (r == ZLM_RES_OK) r = choosepath(task);
  }
  if (ipar(task, ZLM_IPAR_AUTO_UPDATE_SOL_INFO) != 0) {
    const int32_t u = refreshsolutioninfo(task);
    if (r == ZLM_RES_OK) r = u;
  }
  systimert elapsed;
  sysenv_timerelapsed(task->sys, &elapsed, nullptr, &start);
  zolmainfo_putdinf(task, ZLM_DINF_OPTIMIZER_TIME, sysenv_timersec(task->sys, &elapsed));
  sysenv_timerstart(task->sys, &task->optend);
  const int32_t end = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_OPTIMIZER);
  if (r == ZLM_RES_OK) r = end;
  zolmainfo_putiinf(task, ZLM_IINF_OPTIMIZE_RESPONSE, r);
  return r;
}

int32_t zolmaopt_optimizelocaltrm(zlmtaskt *task, int32_t *trmcode)
{
  const int32_t r = zolmaopt_optimizelocal(task);
  const bool trm = zolmaopt_istermination(r);
  if (trmcode) *trmcode = trm ? r : ZLM_RES_OK;
  return trm ? ZLM_RES_OK : r;
}

// ---- Exported entries ----------------------------------------------------------------------

ZLMrescodee ZLM_optimize(ZLMtask_t task)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  const char *host = zolmaparam_getstr(&task->param, ZLM_SPAR_REMOTE_QUORVANE_HOST);
  if (host && host[0] != '\0') {
    ZLMrescodee trm = ZLM_RES_OK;
    const int32_t r = ZLM_optimizermt(task, host, nullptr, &trm);
    return r != ZLM_RES_OK ? r : trm;
  }
  int32_t r = zolmaopt_optimizelocal(task);
  int32_t *skn = zolmasol_getskn(task, ZLM_SOL_ITG);
  if (task->numcone > 0 && skn)
    for (int32_t k = 0; k < task->numcone; ++k) skn[k] = ZLM_SK_UNK;
  if (ipar(task, ZLM_IPAR_INFEAS_REPORT_AUTO) != 0 && ipar(task, ZLM_IPAR_LOG) != 0) {
    int32_t report = ZLM_RES_OK;
    if (zolmasol_isdefined(task, ZLM_SOL_BAS))
      report = ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS);
    else if (zolmasol_isdefined(task, ZLM_SOL_ITR))
      report = ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR);
    if (r == ZLM_RES_OK) r = report;
  }
  if (ipar(task, ZLM_IPAR_LOG_INCLUDE_SUMMARY) == ZLM_ON) ZLM_solutionsummary(task, ZLM_STREAM_LOG);
  return r;
}

ZLMrescodee ZLM_optimizetrm(ZLMtask_t task, ZLMrescodee *trmcode)
{
  const int32_t r = ZLM_optimize(task);
  const bool trm = zolmaopt_istermination(r);
  if (trmcode) *trmcode = trm ? r : ZLM_RES_OK;
  return trm ? ZLM_RES_OK : r;
}

// ---- Batch -----------------------------------------------------------------------------------

namespace {

// What the tasks of one batch share. The finished counter is the only
// value written by several workers.
struct batch {
  cottont *cotton;
  int32_t israce;
  int64_t start;  // performance-counter ticks
  double maxtime;
  std::atomic<int32_t> finished;
  ZLMtask_t *tasks;
  ZLMrescodee *trmcodes;
  ZLMrescodee *rcodes;
};

// The handle of the batch callback of one task.
struct batchcall {
  batch *b;
  int32_t stop;
};

bool timeisup(const batch &b)
{
  return b.maxtime >= 0.0 && osutil_tickstosec(osutil_elapsed(b.start)) >= b.maxtime;
}

// The progress callback of a task during a batch: stops the task when a
// race is won by another task or the batch's time is up.
ZLMint32t batchcallback(ZLMtask_t, void *handle, ZLMint32t, const ZLMrealt *, const ZLMint32t *,
                        const ZLMint64t *)
{
  auto *call = static_cast<batchcall *>(handle);
  if (call->b->finished.load() != 0) {
    call->stop = ZLM_RES_TRM_LOST_RACE;
    return 1;
  }
  if (timeisup(*call->b)) {
    call->stop = ZLM_RES_TRM_MAX_TIME;
    return 1;
  }
  return 0;
}

void settrm(batch &b, int64_t i, int32_t code)
{
  if (b.trmcodes) b.trmcodes[i] = code;
}

// Runs task i with the batch's context and callback; the task's own
// callback, log-ready mark and context are restored afterwards.
void batchworker(int64_t i, void *data)
{
  batch &b = *static_cast<batch *>(data);
  zlmtaskt *task = b.tasks[i];
  int32_t skip = ZLM_RES_OK;
  if (b.finished.load() != 0)
    skip = ZLM_RES_TRM_LOST_RACE;
  else if (timeisup(b))
    skip = ZLM_RES_TRM_MAX_TIME;
  if (skip != ZLM_RES_OK || !task) {
    settrm(b, i, skip);
    b.rcodes[i] = task ? ZLM_RES_OK : ZLM_RES_ERR_NULL_TASK;
    return;
  }
  cottont *ownctx = task->cotton;
  const int32_t logready = task->logready;
  const zlmprogressfunc ownfunc = task->progressfunc;
  void *ownhandle = task->progresshandle;
  batchcall call{&b, ZLM_RES_OK};
  task->cotton = b.cotton;
  zolmasys_clearlogready(task);
  task->progressfunc = batchcallback;
  task->progresshandle = &call;
  const int32_t r = ZLM_optimize(task);
  const bool trm = zolmaopt_istermination(r);
  task->progressfunc = ownfunc;
  task->progresshandle = ownhandle;
  task->cotton = ownctx;
  task->logready = logready;
  settrm(b, i, trm ? (r == ZLM_RES_TRM_USER_CALLBACK ? call.stop : r) : ZLM_RES_OK);
  b.rcodes[i] = trm ? ZLM_RES_OK : r;
  if (b.israce) b.finished.fetch_add(1);
}

}  // namespace

ZLMrescodee ZLM_optimizebatch(ZLMenv_t env, ZLMbooleant israce, ZLMrealt maxtime,
                              ZLMint32t numthreads, ZLMint64t numtask, ZLMtask_t *tasks,
                              ZLMrescodee *trmcodes, ZLMrescodee *rcodes)
{
  if (const int32_t r = zolmaenv_resolveenv(&env)) return r;
  if (numtask <= 0) return ZLM_RES_OK;
  if (!tasks || !rcodes) return ZLM_RES_ERR_NULL_POINTER;
  // A task listed twice would be optimized by two workers at once.
  std::vector<ZLMtask_t> seen(tasks, tasks + numtask);
  std::sort(seen.begin(), seen.end());
  for (size_t k = 1; k < seen.size(); ++k)
    if (seen[k] && seen[k] == seen[k - 1])
      return resreport_err_identical_tasks(__FILE__, __LINE__, seen[k]);
  batch b{nullptr, israce, osutil_now(), maxtime, {0}, tasks, trmcodes, rcodes};
  if (zolmasys_createcotton(env, numthreads, &b.cotton)) return ZLM_RES_ERR_SPACE;
  cotton_for64(b.cotton, numthreads >= 2 ? 1 : 0, 0, numtask, 1, batchworker, &b);
  zolmasys_destroycotton(&b.cotton);
  return ZLM_RES_OK;
}
