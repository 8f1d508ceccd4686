// The legacy interior-point entry for linear tasks: an interior solution,
// then the purification from it to a basic one.
//
// The interior point: the deprecated path's homogeneous LP iteration on the
// task's problem in minimization form (optslv_optimize); the interior
// solution reaches the task with the statuses the iteration confirmed.
//
// The basic solution: the path identifies it on the primal standard form it
// solved and maps it back with the interior one (optslv_optimize); it
// reaches the task when its status holds on the problem itself. Otherwise
// (the dual form, or a basic solution the checks did not confirm) the
// task's columns are classified by the interior solution (a column is
// superbasic when its distance to each of its bounds is at least that
// bound's dual, the complementarity indicator), the
// purification crashes a basis and cleans it with the classic simplex, and
// the basic solution reaches the task only with a status the purification's
// checks confirmed (optimal) or a certificate of the simplex. Otherwise the
// task keeps no basic solution. Either identification's basic optimum is
// judged on the task once more (finishbasic): one that may miss the
// optimum is finished by the primal simplex of the LO driver, and an
// interior optimum that disagrees with the basic one keeps status unknown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "basic/purif.h"
#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "optimize/optslv.h"
#include "zolma.h"
#include "zolma/drivers/zolmaiplo_legacy.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmaparam.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// The fewest clean-up iterations the path's own identification may take
// (it may take one per row of the task).
constexpr int32_t kPathCleanLimit = 100;

// The task's columns as a column-wise matrix over caller storage.
struct columns {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> sub;
  std::vector<double> val;
  spmatt *a = nullptr;
  ~columns() { spmat_destroy(&a); }
};

int32_t loadcolumns(zlmtaskt *task, columns *cols)
{
  const int32_t m = task->numcon, n = task->numvar;
  cols->begin.assign(n + 1, 0);
  cols->end.assign(n + 1, 0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcolnumnz(task, j, &nz)) return r;
    cols->begin[j] = static_cast<int64_t>(cols->sub.size());
    cols->sub.resize(cols->sub.size() + nz);
    cols->val.resize(cols->val.size() + nz);
    if (const int32_t r = zolmaa_getcol(task, j, &nz, cols->sub.data() + cols->begin[j],
                                        cols->val.data() + cols->begin[j]))
      return r;
    cols->end[j] = cols->begin[j] + nz;
  }
  cols->sub.push_back(0);
  cols->val.push_back(0.0);
  cols->a = spmat_createover(task->sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                             static_cast<int64_t>(cols->sub.size()), cols->begin.data(),
                             cols->end.data(), cols->sub.data(), cols->val.data());
  if (!cols->a) return resreport_err_space(__FILE__, __LINE__, task);
  return ZLM_RES_OK;
}

// A solution's vectors in the caller's problem, duals in the minimized
// sense (h turns them into the task's sense).
struct solvectors {
  const std::vector<int32_t> &skc, &skx;
  const std::vector<double> &xc, &xx, &y, &slc, &suc, &slx, &sux;
};

// Writes a solution of the task with its statuses.
int32_t putsolution(zlmtaskt *task, int32_t whichsol, int32_t prosta, int32_t solsta, double h,
                    const solvectors &v)
{
  if (const int32_t r = zolmasol_alloc(task, whichsol)) return r;
  zolmasol_setprosta(task, whichsol, prosta);
  zolmasol_setsolsta(task, whichsol, solsta);
  std::copy(v.skc.begin(), v.skc.end(), zolmasol_getskc(task, whichsol));
  std::copy(v.skx.begin(), v.skx.end(), zolmasol_getskx(task, whichsol));
  std::copy(v.xc.begin(), v.xc.end(), zolmasol_getxc(task, whichsol));
  std::copy(v.xx.begin(), v.xx.end(), zolmasol_getxx(task, whichsol));
  double *y = zolmasol_gety(task, whichsol), *slc = zolmasol_getslc(task, whichsol),
         *suc = zolmasol_getsuc(task, whichsol), *slx = zolmasol_getslx(task, whichsol),
         *sux = zolmasol_getsux(task, whichsol);
  for (size_t i = 0; i < v.y.size(); ++i) {
    y[i] = h * v.y[i];
    slc[i] = h * v.slc[i];
    suc[i] = h * v.suc[i];
  }
  for (size_t j = 0; j < v.slx.size(); ++j) {
    slx[j] = h * v.slx[j];
    sux[j] = h * v.sux[j];
  }
  return ZLM_RES_OK;
}

int32_t toprosta(int32_t prosta);

// The relay of the iteration's progress: the set-up's begin and end and
// each iteration (internal codes 1, 2 and 3) go through the router of
// internal codes with the iteration's measures in the task's items (the
// entry sends the begin and end codes itself); a stop of the router (time,
// ticks, the user's answer) is kept for the response and ends the run.
struct legacyprogress {
  zlmtaskt *task;
  double sign;
  const systimert *start;
  int32_t stop;
  // The end of the interior point, sent before the basis identification
  // begins inside the path (ended), and its response.
  bool ended = false;
  int32_t endresponse = ZLM_RES_OK;
};

// What the interior point leaves for the entry: the path's termination
// code, whether its basic solution was written, and the end code of the
// interior point when the path's basis identification sent it.
struct legacyoutcome {
  int32_t term = 1;
  bool basic = false;
  bool ended = false;
  int32_t endresponse = ZLM_RES_OK;
};

int32_t legacy_progress(void *handle, int32_t code, const optslvinfot *info)
{
  auto *pr = static_cast<legacyprogress *>(handle);
  if (code < 1 || code > 3) return 0;
  zlmtaskt *task = pr->task;
  if (info && code == 2) {
    // The set-up block reports the form solved and its size.
    task->iinf[ZLM_IINF_INTPNT_NUM_THREADS] = 1;
    task->iinf[ZLM_IINF_INTPNT_SOLVE_DUAL] = info->dualform;
    task->iinfprivate[ZOLMA_PIINF_INTPNT_NUMCON] = info->hsizes[0];
    task->iinfprivate[ZOLMA_PIINF_INTPNT_NUMVAR] = info->hsizes[1];
    // What the factorization's set-up chose, for the log's factor lines.
    task->iinf[ZLM_IINF_INTPNT_FACTOR_DIM_DENSE] = info->factdense;
    task->liinfprivate[ZOLMA_PLIINF_INTPNT_FACTOR_NUM_NZ_BEFORE] = info->factnzbefore;
    task->liinf[ZLM_LIINF_INTPNT_FACTOR_NUM_NZ] = info->factnz;
    task->dinf[ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS] = info->factflops;
  }
  if (info && code == 3) {
    task->iinf[ZLM_IINF_INTPNT_ITER] = info->iter;
    task->dinf[ZLM_DINF_INTPNT_PRIMAL_OBJ] = pr->sign * info->pobj;
    task->dinf[ZLM_DINF_INTPNT_DUAL_OBJ] = pr->sign * info->dobj;
    task->dinf[ZLM_DINF_INTPNT_PRIMAL_FEAS] = info->pfeas;
    task->dinf[ZLM_DINF_INTPNT_DUAL_FEAS] = info->dfeas;
    task->dinfprivate[ZOLMA_PDINF_INTPNT_MU] = info->mu;
    task->dinfprivate[ZOLMA_PDINF_INTPNT_GFEAS] = info->gfeas;
    systimert elapsed;
    sysenv_timerelapsed(task->sys, &elapsed, nullptr, pr->start);
    task->dinf[ZLM_DINF_INTPNT_TIME] = sysenv_timersec(task->sys, &elapsed);
  }
  const int32_t r = zolmalog_logcallbackcode_drv(task, code);
  if (r == ZOLMALOG_GO_ON) return 0;
  pr->stop = r;
  return 1;
}

}  // namespace

// The task's parameters into the driver's settings (over their defaults).
// The basis setting keeps 0 to 3 (any other value means always), the
// ordering maps 1 ... 5 to its own numbering, the starting point keeps 1
// and 2; the iteration logs nothing itself, its basis identification
// leaves the clean-up choice to the driver, presolve logs nothing and
// folding stays off.
void zolmaiplo_legacy_settings(const zlmtaskt *task, optslvsettingst *sett)
{
  const char *name = zolmaparam_getstr(&task->param, ZLM_SPAR_STAT_NAME);
  std::snprintf(sett->name, sizeof(sett->name), "%s", name ? name : "");
  // The form parameter counts free, primal and dual as the iteration does.
  sett->solveform = zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM);
  const int32_t basis = zolmatask_getint(task, ZLM_IPAR_INTPNT_BASIS);
  sett->basis = basis >= 0 && basis <= 3 ? basis : 1;
  sett->biignorenumerror = zolmatask_getint(task, ZLM_IPAR_BI_IGNORE_NUM_ERROR);
  sett->biignoremaxiter = zolmatask_getint(task, ZLM_IPAR_BI_IGNORE_MAX_ITER);
  sett->bitolx = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X);
  sett->bitols = zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_S);
  sett->simtolx = sett->bitolx;
  sett->simtols = sett->bitols;
  sett->bireltols = zolmatask_getdou(task, ZLM_DPAR_BASIS_REL_TOL_S);
  sett->bireltolpiv = zolmatask_getdou(task, ZLM_DPAR_SIM_LU_TOL_REL_PIV);
  sett->simabstolpiv = zolmatask_getdou(task, ZLM_DPAR_SIMPLEX_ABS_TOL_PIV);
  sett->bitol5 = 1e-12;
  sett->biflag = 0;
  sett->bilogfreq = zolmatask_getint(task, ZLM_IPAR_LOG_BI_FREQ);
  sett->bimaxiter = zolmatask_getint(task, ZLM_IPAR_BI_MAX_ITERATIONS);
  sett->biword3 = 0;
  // The work pieces of the task's threads; the iteration itself runs on
  // one (see interiorpoint).
  sett->numchunks = task->cotton ? cotton_getnumchunks(task->cotton) : 1;
  sett->maxiter = zolmatask_getint(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS);
  sett->hloglevel = 0;
  static const int32_t order[6] = {0, 1, 5, 2, 3, 4};
  const int32_t om = zolmatask_getint(task, ZLM_IPAR_INTPNT_ORDER_METHOD);
  sett->ordermethod = om >= 1 && om <= 5 ? order[om] : 0;
  sett->ordergpnumseeds = zolmatask_getint(task, ZLM_IPAR_INTPNT_ORDER_GP_NUM_SEEDS);
  sett->offcoltrh = zolmatask_getint(task, ZLM_IPAR_INTPNT_OFF_COL_TRH);
  sett->timinglevel = zolmatask_getint(task, ZLM_IPAR_TIMING_LEVEL);
  sett->tolpath = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_PATH);
  sett->tolrelgap = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_GAP);
  sett->tolpfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_PFEAS);
  sett->toldfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_DFEAS);
  sett->tolinfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_INFEAS);
  sett->tolstepsize = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_STEP_SIZE);
  sett->tolpsafe = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_PSAFE);
  sett->toldsafe = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_DSAFE);
  sett->tolmured = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_MU_RED);
  sett->htol1 = 1e-10;
  sett->htol2 = 1e-10;
  sett->reguuse = zolmatask_getint(task, ZLM_IPAR_INTPNT_REGULARIZATION_USE);
  sett->tolrelstep = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_STEP);
  const int32_t sp = zolmatask_getint(task, ZLM_IPAR_INTPNT_STARTING_POINT);
  sett->startingpoint = sp == 1 || sp == 2 ? sp : 0;
  sett->maxnumcor = zolmatask_getint(task, ZLM_IPAR_INTPNT_MAX_NUM_COR);
  sett->scaling = zolmatask_getint(task, ZLM_IPAR_INTPNT_SCALING) == 0 ? 1 : 0;
  sett->simprimalcrash = zolmatask_getint(task, ZLM_IPAR_SIM_PRIMAL_CRASH);
  sett->simlogfreq = zolmatask_getint(task, ZLM_IPAR_LOG_SIM_FREQ);
  sett->simmaxiter = zolmatask_getint(task, ZLM_IPAR_SIM_MAX_ITERATIONS);
  sett->simprimalselection = zolmatask_getint(task, ZLM_IPAR_SIM_PRIMAL_SELECTION);
  sett->simrefactorfreq = zolmatask_getint(task, ZLM_IPAR_SIM_REFACTOR_FREQ);
  // The cut-offs in the task's own sense, also for a maximization.
  sett->lowerobjcut = zolmatask_getdou(task, ZLM_DPAR_LOWER_OBJ_CUT);
  sett->upperobjcut = zolmatask_getdou(task, ZLM_DPAR_UPPER_OBJ_CUT);
  sett->lowerobjcutuse = sett->lowerobjcut > -1e30;
  sett->upperobjcutuse = sett->upperobjcut < 1e30;
  sett->presolveuse = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_USE);
  sett->maxnumreductions = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS);
  sett->lindepuse = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_USE);
  sett->lindepnew = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_NEW);
  sett->lindepabsworktrh = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_ABS_WORK_TRH);
  sett->lindeprelworktrh = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_REL_WORK_TRH);
  sett->elimmaxnumtries = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_NUM_TRIES);
  sett->elimmaxfill = zolmatask_getint(task, ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_FILL);
  sett->presolveloglevel = 0;
  sett->presolvetolx = zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_X);
  sett->presolvetolprimalinfeas =
      zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION);
  sett->presolvetols = zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_S);
  sett->tolabslindep = zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_ABS_LINDEP);
  sett->tolrellindep = zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_REL_LINDEP);
  sett->atruncatetol = zolmaa_getatruncatetol(task);
  sett->folding = 0;
  sett->foldingtoleq = zolmatask_getdou(task, ZLM_DPAR_FOLDING_TOL_EQ);
  sett->optimizernotfree = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER) != ZLM_OPTIMIZER_FREE;
}

namespace {

// The purification's counts and times in the task's items.
void biitems(zlmtaskt *task, const purif_info &info)
{
  task->liinf[ZLM_LIINF_BI_PRIMAL_ITER] = info.primaliter;
  task->liinf[ZLM_LIINF_BI_DUAL_ITER] = info.dualiter;
  task->liinf[ZLM_LIINF_BI_CLEAN_ITER] = info.cleaniter;
  task->dinf[ZLM_DINF_BI_PRIMAL_TIME] = osutil_tickstosec(info.stagetime[PURIF_STAGE_PRIMAL]);
  task->dinf[ZLM_DINF_BI_DUAL_TIME] = osutil_tickstosec(info.stagetime[PURIF_STAGE_DUAL]);
  task->dinf[ZLM_DINF_BI_CLEAN_TIME] = osutil_tickstosec(info.stagetime[PURIF_STAGE_CLEAN]);
  task->dinf[ZLM_DINF_BI_TIME] = osutil_tickstosec(info.stagetime[PURIF_STAGE_RUN]);
}

// The relay of the basis identification's progress inside the path: its
// start and end (internal codes 9 and 27) and the purification's codes
// through the router of internal codes, with the purification's counts in
// the task's items; a stop of the router is kept for the response.
int32_t legacy_biprogress(void *handle, int32_t code, const purif_info *info, int32_t)
{
  auto *pr = static_cast<legacyprogress *>(handle);
  zlmtaskt *task = pr->task;
  if (info) biitems(task, *info);
  if (code == 9 && !pr->ended) {
    // The interior point ends before the identification begins; a stop
    // there leaves the interior solution alone.
    pr->ended = true;
    pr->endresponse = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_INTPNT);
    if (pr->endresponse != ZLM_RES_OK) return ZOLMALOG_STOP_CALLBACK;
  }
  // The end code is sent also after a stop (the identification ended).
  const int32_t r = zolmalog_logcallbackcode_drv(task, code);
  if (pr->stop == ZOLMALOG_GO_ON) pr->stop = r;
  return pr->stop;
}

// The homogeneous LP iteration of the deprecated path on the task
// (minimization form): its interior solution, written with the statuses the
// iteration confirmed, and, when the path identified one that holds, its
// basic solution (*basic tells).
int32_t interiorpoint(zlmtaskt *task, const optslvsettingst *lsett, legacyoutcome *out)
{
  int32_t *term = &out->term;
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  columns cols;
  if (const int32_t r = loadcolumns(task, &cols)) return r;
  std::vector<double> c(n);
  for (int32_t j = 0; j < n; ++j) c[j] = h * task->c[j];
  const optlpt lp{m,         n,         h * task->cfix, c.data(),  cols.a,   task->bkc,
                  task->blc, task->buc, task->bkx,      task->blx, task->bux};
  std::vector<int32_t> skc(m), skx(n);
  std::vector<double> xc(m), xx(n), y(m), slc(m), suc(m), slx(n), sux(n);
  optitrsolt sol{0,        0,          skc.data(), skx.data(), xc.data(), xx.data(),
                 y.data(), slc.data(), suc.data(), slx.data(), sux.data()};
  homoptlp_settings sett;
  optslv_homsettings(lsett, &sett);
  // One thread: the factorization then sums in a fixed order and a run is
  // reproducible on any machine.
  const homoptlp_env env{task->sys, task->bufa, task->bufb, task->math, task->cotton, 1};
  optslvinfot info{};
  systimert start, elapsed;
  sysenv_timerstart(task->sys, &start);
  legacyprogress progress{task, h, &start, ZOLMALOG_GO_ON};
  const auto ending = [&]() {
    out->ended = progress.ended;
    out->endresponse = progress.endresponse;
  };
  std::vector<int32_t> bskc(m), bskx(n);
  std::vector<double> bxc(m), bxx(n), by(m), bslc(m), bsuc(m), bslx(n), bsux(n);
  optbassolt bas{0,         0,           bskc.data(), bskx.data(), bxc.data(), bxx.data(),
                 by.data(), bslc.data(), bsuc.data(), bslx.data(), bsux.data()};
  // The path's identification runs on the standard form it solved: a basis
  // that needs more clean-up exchanges than the task has rows (at least
  // kPathCleanLimit) is left to the identification on the problem itself.
  // On netlib every basis is taken within that (greenbea 1525, pilot87
  // 202 exchanges; the problem itself needs 1679 and 0).
  optslvsettingst psett = *lsett;
  psett.bimaxiter = std::min(psett.bimaxiter, std::max(kPathCleanLimit, m));
  *term = optslv_optimize(&env, &sett, &lp, &sol, &info, legacy_progress, &progress,
                          lsett->basis != 0 ? &bas : nullptr, &psett, legacy_biprogress, &progress);
  ending();
  if (info.bidone) biitems(task, info.biinfo);
  sysenv_timerelapsed(task->sys, &elapsed, nullptr, &start);
  task->dinf[ZLM_DINF_INTPNT_TIME] = sysenv_timersec(task->sys, &elapsed);
  task->iinf[ZLM_IINF_INTPNT_ITER] = info.iter;
  task->dinf[ZLM_DINF_INTPNT_PRIMAL_OBJ] = h * info.pobj;
  task->dinf[ZLM_DINF_INTPNT_DUAL_OBJ] = h * info.dobj;
  if (*term == 1) return resreport_err_space(__FILE__, __LINE__, task);
  if (const int32_t r = putsolution(task, ZLM_SOL_ITR, toprosta(sol.prosta), sol.solsta, h,
                                    {skc, skx, xc, xx, y, slc, suc, slx, sux}))
    return r;
  if (info.bidone && (bas.solsta == 1 || bas.solsta == 5 || bas.solsta == 6)) {
    if (const int32_t r = putsolution(task, ZLM_SOL_BAS, toprosta(bas.prosta), bas.solsta, h,
                                      {bskc, bskx, bxc, bxx, by, bslc, bsuc, bslx, bsux}))
      return r;
    out->basic = true;
  }
  // A stop asked inside the path's identification is the response also
  // after the iteration's own end (its limit, a stall), which the path
  // keeps as its termination code: nothing may run after it.
  if (progress.stop != ZOLMALOG_GO_ON) return lo_progress_trmcode(task, progress.stop);
  switch (*term) {
  case 0: return ZLM_RES_OK;
  case 2: return ZLM_RES_TRM_MAX_ITERATIONS;
  case 5: return ZLM_RES_TRM_USER_CALLBACK;
  default: return ZLM_RES_TRM_STALL;
  }
}

// Whether the basis identification runs after the interior point, by the
// basis setting and the iteration's termination code (0 normal, 1 out of
// space, 2 iteration limit, 6 stall, 8 factorization failure; the stops
// never reach here): always runs it unless memory ran out; no-error only
// after a normal end, or after the iteration limit or a numerical stop
// when those are to be ignored; if-feasible after every end but not from a
// certificate of infeasibility.
bool identify(const zlmtaskt *task, const optslvsettingst *lsett, int32_t term)
{
  const int32_t basis = lsett->basis;
  if (basis == ZLM_BI_NEVER || !zolmasol_isdefined(task, ZLM_SOL_ITR)) return false;
  const int32_t solsta = zolmasol_getsolsta(task, ZLM_SOL_ITR);
  const bool certificate =
      solsta == ZLM_SOL_STA_PRIM_INFEAS_CER || solsta == ZLM_SOL_STA_DUAL_INFEAS_CER;
  switch (basis) {
  case ZLM_BI_NO_ERROR:
    if (term == 0) return true;
    if (term == 2) return lsett->biignoremaxiter != 0;
    if (term == 6) return lsett->biignorenumerror != 0;
    return false;
  case ZLM_BI_IF_FEASIBLE: return !certificate;
  default: return term != 1;
  }
}

int32_t classify(int32_t bk, double bl, double bu, double v, double sl, double su)
{
  if (bk == ZLM_BK_FX) return ZLM_SK_FIX;
  const bool lo = (bk == ZLM_BK_LO || bk == ZLM_BK_RA) && v - bl < sl;
  const bool up = (bk == ZLM_BK_UP || bk == ZLM_BK_RA) && bu - v < su;
  if (lo && (!up || v - bl <= bu - v)) return ZLM_SK_LOW;
  if (up) return ZLM_SK_UPR;
  return ZLM_SK_SUPBAS;
}

int32_t toprosta(int32_t prosta)
{
  switch (prosta) {
  case 1: return ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  case 4: return ZLM_PRO_STA_PRIM_INFEAS;
  case 5: return ZLM_PRO_STA_DUAL_INFEAS;
  default: return ZLM_PRO_STA_UNKNOWN;
  }
}

// The relay of the purification's progress: its counts go to the task's
// items and every code but the run's begin and end (which the entry sends
// itself) through the router of internal codes; a stop of the router is
// kept for the response and ends the purification.
struct purifyprogress {
  zlmtaskt *task;
  int32_t stop;
};

int32_t purify_progress(void *handle, int32_t code, const purif_info *info)
{
  auto *pr = static_cast<purifyprogress *>(handle);
  zlmtaskt *task = pr->task;
  task->liinf[ZLM_LIINF_BI_PRIMAL_ITER] = info->primaliter;
  task->liinf[ZLM_LIINF_BI_DUAL_ITER] = info->dualiter;
  task->liinf[ZLM_LIINF_BI_CLEAN_ITER] = info->cleaniter;
  task->dinf[ZLM_DINF_BI_CLEAN_TIME] = osutil_tickstosec(info->cleantime);
  if (code == 9 || code == 27 || pr->stop != ZOLMALOG_GO_ON) return pr->stop;
  pr->stop = zolmalog_logcallbackcode_drv(task, code);
  return pr->stop;
}

// The purification on the task's problem (minimization form) from its
// interior solution; the basic solution is written when it carries a
// confirmed status.
int32_t purify(zlmtaskt *task, const optslvsettingst *lsett)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  columns cols;
  if (const int32_t r = loadcolumns(task, &cols)) return r;
  const spmatt *a = cols.a;
  std::vector<double> c(n);
  for (int32_t j = 0; j < n; ++j) c[j] = h * task->c[j];
  const purif_problem prob{m,         n,         c.data(),  h * task->cfix, a,        task->bkc,
                           task->blc, task->buc, task->bkx, task->blx,      task->bux};
  const double *ixx = zolmasol_getxx(task, ZLM_SOL_ITR);
  const double *islx = zolmasol_getslx(task, ZLM_SOL_ITR);
  const double *isux = zolmasol_getsux(task, ZLM_SOL_ITR);
  const double *iy = zolmasol_gety(task, ZLM_SOL_ITR);
  std::vector<int32_t> iskx(n);
  for (int32_t j = 0; j < n; ++j)
    iskx[j] = classify(task->bkx[j], task->blx[j], task->bux[j], ixx[j], h * islx[j], h * isux[j]);
  std::vector<double> yin(m);
  for (int32_t i = 0; i < m; ++i) yin[i] = h * iy[i];
  // The rows start from the interior solution's activities.
  const purif_interior interior{nullptr, iskx.data(), ixx, yin.data(),
                                zolmasol_getxc(task, ZLM_SOL_ITR)};
  std::vector<purif_basisentry> basis(m);
  std::vector<int32_t> skc(m), skx(n);
  std::vector<double> xc(m), xx(n), xb(m), y(m), slc(m), suc(m), slx(n), sux(n);
  purif_result res{basis.data(), skc.data(), skx.data(), xc.data(),  xx.data(), xb.data(),
                   y.data(),     slc.data(), suc.data(), slx.data(), sux.data()};
  purif_settings param;
  optslv_purifsettings(lsett, &param);
  param.objsign = h;
  // The phases by the interior solution's problem status: both from a
  // solution, the dual one alone from a certificate of primal infeasibility
  // (its duals are the ray), the primal one alone from a certificate of
  // dual infeasibility, followed by both when that run ends without one.
  const int32_t iprosta = zolmasol_getprosta(task, ZLM_SOL_ITR);
  param.mode = iprosta == ZLM_PRO_STA_PRIM_INFEAS ? 2 : iprosta == ZLM_PRO_STA_DUAL_INFEAS ? 1 : 0;
  purif_info info{};
  purifyprogress progress{task, ZOLMALOG_GO_ON};
  purif_optimize(task->sys, &param, &prob, &interior, &res, &info, &progress, purify_progress);
  if (param.mode == 1 && info.prosta != 5 && progress.stop == ZOLMALOG_GO_ON) {
    param.mode = 0;
    purif_optimize(task->sys, &param, &prob, &interior, &res, &info, &progress, purify_progress);
  }
  biitems(task, info);
  const int32_t stopped =
      progress.stop != ZOLMALOG_GO_ON ? lo_progress_trmcode(task, progress.stop) : ZLM_RES_OK;
  if (info.solsta != 1 && info.solsta != 5 && info.solsta != 6) {
    zolmasol_delete(task, ZLM_SOL_BAS);
    return stopped;
  }
  // A basic solution has one basic entry per row and a status for every
  // item, superbasic only for a free one or in a ray, whose nonbasic item
  // that it moves along (a column or a row's logical, as the path's
  // standard form gives a row its slack's status) is superbasic at its
  // value; another count is told in the log, and a solution without
  // such a basis is not stored (a certificate of the primal phase alone
  // came back with no basic entry at all, one of the dual phase with
  // bounded columns superbasic; the interior solution holds it already).
  int32_t nbasic = 0, unknown = 0;
  const bool ray = info.solsta == 6;
  const auto count = [&](int32_t k, int32_t bk) {
    nbasic += k == PURIF_SK_BS;
    unknown += k == PURIF_SK_UN || (k == PURIF_SK_SB && bk != ZLM_BK_FR && !ray);
  };
  for (int32_t i = 0; i < m; ++i) count(skc[i], task->bkc[i]);
  for (int32_t j = 0; j < n; ++j) count(skx[j], task->bkx[j]);
  if (nbasic != m)
    ZLM_echotask(task, ZLM_STREAM_MSG,
                 "Incorrect number of basis variables. Got %d but expected %d prosta: %d solsta: "
                 "%d\n",
                 nbasic, m, info.prosta, info.solsta);
  // A certificate is kept only when it holds on the problem itself by the
  // path's own test: the purification's allows violations up to its
  // tolerance times the ray's size, and a ray of size 1 with the objective
  // -2.7e-12 and a violation of 3.8e-12 passed it.
  const optlpt lp{m,         n,         h * task->cfix, c.data(),  a,       task->bkc, task->blc,
                  task->buc, task->bkx, task->blx,      task->bux, nullptr, task->sys};
  optitrsolt got{info.prosta, info.solsta, skc.data(), skx.data(), xc.data(), xx.data(),
                 y.data(),    slc.data(),  suc.data(), slx.data(), sux.data()};
  homoptlp_settings judge;
  optslv_homsettings(lsett, &judge);
  if (nbasic != m || unknown != 0 || !optslv_certified(&lp, &judge, &got)) {
    zolmasol_delete(task, ZLM_SOL_BAS);
    return stopped;
  }
  const int32_t r = putsolution(task, ZLM_SOL_BAS, toprosta(info.prosta), info.solsta, h,
                                {skc, skx, xc, xx, y, slc, suc, slx, sux});
  return r != ZLM_RES_OK ? r : stopped;
}

// What the reduced costs of the wrong sign that a basic solution's
// nonbasic items keep are worth: each such cost, in the minimized sense,
// times the distance from the item's bound to its other one, summed. The
// row duals prove the objective no lower than the basic one less this sum;
// a cost within the dual tolerance can be worth much of the objective on
// an item of small entries and a wide range (a column of entries near
// 1e-8, cost -2.3e-7 and bounds [0, 9.2e8] left at its lower bound with
// the reduced cost -2.27e-7 put the objective 29% above the optimum). An
// item whose other side has no bound adds nothing: its cost is for the
// dual tolerance alone to judge. *worth is +infinity when the sum is not
// finite.
int32_t wrongsignworth(zlmtaskt *task, double *worth)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const int32_t *skc = zolmasol_getskc(task, ZLM_SOL_BAS),
                *skx = zolmasol_getskx(task, ZLM_SOL_BAS);
  const double *y = zolmasol_gety(task, ZLM_SOL_BAS);
  columns cols;
  if (const int32_t r = loadcolumns(task, &cols)) return r;
  long double sum = 0.0L;
  // The cost d of an item at its bound, in the minimized sense: at the
  // lower bound it must not be negative, at the upper one not positive.
  const auto add = [&sum](int32_t sk, double lo, double up, long double d) {
    if (!(std::fabs(up - lo) < 1e30)) return;
    if (sk == ZLM_SK_LOW && d < 0.0L) sum -= d * (static_cast<long double>(up) - lo);
    if (sk == ZLM_SK_UPR && d > 0.0L) sum += d * (static_cast<long double>(up) - lo);
  };
  const auto range = [](int32_t bk, double bl, double bu, double *lo, double *up) {
    *lo = bk == ZLM_BK_UP || bk == ZLM_BK_FR ? -INFINITY : bl;
    *up = bk == ZLM_BK_LO || bk == ZLM_BK_FR ? INFINITY : bu;
  };
  for (int32_t i = 0; i < m; ++i) {
    double lo, up;
    range(task->bkc[i], task->blc[i], task->buc[i], &lo, &up);
    add(skc[i], lo, up, h * static_cast<long double>(y[i]));
  }
  for (int32_t j = 0; j < n; ++j) {
    long double d = task->c[j];
    for (int64_t e = cols.begin[j]; e < cols.end[j]; ++e)
      d -= static_cast<long double>(cols.val[e]) * y[cols.sub[e]];
    double lo, up;
    range(task->bkx[j], task->blx[j], task->bux[j], &lo, &up);
    add(skx[j], lo, up, h * d);
  }
  *worth = std::isfinite(static_cast<double>(sum)) ? static_cast<double>(sum) : INFINITY;
  return ZLM_RES_OK;
}

// A basic optimum whose reduced costs of the wrong sign are worth more than
// the relative gap tolerance of its objective (wrongsignworth), whose basic
// items lie beyond their bounds by more than the simplex engine's primal
// tolerance of their own size (lo_basicslips), or whose objective an
// interior optimum beside it misses by more than the interior point's
// near-optimum share may be no optimum: the primal simplex goes on from
// its basis on the task, and its answer stands when it is an optimum.
// Otherwise a basis whose costs of the wrong sign are worth that much is
// none the tolerances promise and keeps status unknown; the others held
// within the tolerances and keep their status, as the LO driver keeps a
// basic optimum mapped back beyond its bounds (near-infeasible problems
// whose basic items lay 7e-8 beyond their bounds ended in a certificate
// of the primal simplex). (The presolved basis of a column of bounds
// [0, 1.4e-8] left it basic at 1.87e-8, within the tolerances of the
// problem's bounds, and ended 15% below the optimum; a dual form's basis
// of a problem with columns of scale 1e-9 to 1e9 ended 1.7% above the
// optimum its interior point had found, its dual equations within the
// tolerances.)
int32_t finishbasic(zlmtaskt *task)
{
  if (!zolmasol_isdefined(task, ZLM_SOL_BAS) ||
      zolmasol_getsolsta(task, ZLM_SOL_BAS) != ZLM_SOL_STA_OPTIMAL)
    return ZLM_RES_OK;
  double worth = 0.0, obj = 0.0, itrobj = 0.0, basobj = 0.0;
  bool slips = false;
  if (const int32_t r = wrongsignworth(task, &worth)) return r;
  if (const int32_t r = zolmasol_primalobj(task, ZLM_SOL_BAS, &obj)) return r;
  if (const int32_t r = lo_basicslips(task, &slips)) return r;
  if (worth > zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_GAP) * std::max(1.0, std::fabs(obj))) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The reduced costs of the wrong sign of the basic solution are worth %.3e of its "
                 "objective %.10e: the primal simplex goes on from its basis.\n",
                 worth, obj);
    return lo_finishbasic(task, false);
  }
  if (slips) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The basic solution leaves a basic item beyond its bound: the primal simplex "
                 "goes on from its basis.\n");
  } else if (lo_interiordisagrees(task, &itrobj, &basobj)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The interior objective %.10e disagrees with the basic one %.10e: the primal "
                 "simplex goes on from its basis.\n",
                 itrobj, basobj);
  } else {
    return ZLM_RES_OK;
  }
  return lo_finishbasic(task, true);
}

}  // namespace

int32_t zolmaiplo_legacy_optimize(zlmtaskt *task)
{
  if (!zolmadat_islinear(task) || zolmadat_hasdjc(task))
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "the legacy interior-point optimizer takes linear tasks only");
  zolmasol_delete(task, ZLM_SOL_ITR);
  zolmasol_delete(task, ZLM_SOL_BAS);
  if (const int32_t stop = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_INTPNT)) return stop;
  int32_t r = ZLM_RES_OK;
  legacyoutcome out;
  optslvsettingst lsett;
  try {
    optdef_initsettings(&lsett);
    zolmaiplo_legacy_settings(task, &lsett);
    r = interiorpoint(task, &lsett, &out);
  } catch (const std::bad_alloc &) {
    r = resreport_err_space(__FILE__, __LINE__, task);
  }
  // The end of the interior point, unless the path's basis identification
  // sent it already (a stop there is the response).
  if (out.ended) {
    if (out.endresponse != ZLM_RES_OK) r = out.endresponse;
  } else if (const int32_t stop = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_INTPNT)) {
    if (r == ZLM_RES_OK) r = stop;
  }
  // The iteration's own ends (its limit, a stall) may still be followed by
  // the basis identification; errors and stops may not.
  const bool ended = r == ZLM_RES_OK || r == ZLM_RES_TRM_MAX_ITERATIONS || r == ZLM_RES_TRM_STALL;
  if (!ended) return r;
  // A basic solution from the path's own identification is final; else the
  // identification runs here on the problem itself.
  if (!out.basic && identify(task, &lsett, out.term)) {
    // A stop asked at the begin code leaves the interior solution alone.
    if (const int32_t stop = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_BI)) return stop;
    int32_t p = ZLM_RES_OK;
    try {
      p = purify(task, &lsett);
    } catch (const std::bad_alloc &) {
      p = resreport_err_space(__FILE__, __LINE__, task);
    }
    const int32_t stop = zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_BI);
    if (p != ZLM_RES_OK) return p;
    if (stop != ZLM_RES_OK) return stop;
  }
  // Either identification's basic optimum is judged on the task, and an
  // interior optimum beside it must agree with it (the dual form's
  // presolved interior point of a column of scale 1e-9 stood 8.8% below
  // the basic optimum, its narrow box missed by 7e-9).
  if (const int32_t f = finishbasic(task)) return f;
  lo_agreeinterior(task);
  return r;
}
