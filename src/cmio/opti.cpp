// Child tasks of the mixed-integer optimizer, made and driven through the
// library's own task functions; the optimize re-enters the local optimize
// dispatch, so a child never starts another mixed-integer run by accident
// (its integer marks are ignored).
#include "cmio/include/opti.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>

#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "zolma/drivers/zolmaopt.h"
#include "zolma/zolmabas.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmasys.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Added to the tolerances in qualitycheck so that its strict comparison still accepts a violation
// equal to a small tolerance: 1e-5 passes against 1e-5, and 0 passes against 0.
constexpr double machineeps = 2.220446049250313e-16;

int32_t res(int32_t r, int line) { return ZLMI_res_from_taskres(r, __FILE__, line); }
// A macro, so that __LINE__ expands at the failing call; inside res it would give the same line
// for each error.
#define OPTI_RES(call) res((call), __LINE__)

// The items summed over the child optimizations.
constexpr int32_t sumiinf[] = {ZLM_IINF_SIM_DUAL_DEG_ITER,    ZLM_IINF_SIM_DUAL_HOTSTART,
                               ZLM_IINF_SIM_DUAL_HOTSTART_LU, ZLM_IINF_SIM_DUAL_INF_ITER,
                               ZLM_IINF_SIM_DUAL_ITER,        ZLM_IINF_SIM_NUMCON,
                               ZLM_IINF_SIM_NUMVAR,           ZLM_IINF_SIM_PRIMAL_DEG_ITER,
                               ZLM_IINF_SIM_PRIMAL_HOTSTART,  ZLM_IINF_SIM_PRIMAL_HOTSTART_LU,
                               ZLM_IINF_SIM_PRIMAL_INF_ITER,  ZLM_IINF_SIM_PRIMAL_ITER,
                               ZLM_IINF_SIM_SOLVE_DUAL,       ZLM_IINF_INTPNT_ITER};
constexpr int32_t sumdinf[] = {ZLM_DINF_SIM_TIME, ZLM_DINF_SIM_DUAL_TIME, ZLM_DINF_SIM_PRIMAL_TIME,
                               ZLM_DINF_INTPNT_TIME, ZLM_DINF_OPTIMIZER_TICKS};
// Lengths of isum and dsum. Both are indexed by the item code itself, not by the position in
// sumiinf or sumdinf, so a code added to either list has to stay below the matching length.
constexpr int32_t numiinf = 138, numdinf = 134;

// Whether the last printed child log text ended inside a line.
std::mutex logmutex;
// Guarded by logmutex and shared by the printers of all tasks in the process, since they write to
// the one standard output.
bool logopen = false;

// Numbers the dump files of every child task of the process.
std::atomic<int32_t> dumpcounter{0};

// One solve with its bookkeeping. The repeat solves in qualitycheck and infeascheck come here and
// not to ZLMI_opti_optimize, so they start no further checks and run under the time limit
// parameter already on the task.
int32_t resolve(ZLMI_opti *o)
{
  // The dump comes first, so the file shows the task as the optimizer is about to see it. A dump
  // that fails ends the solve with its error.
  if (o->optienv->settings->dump_prob)
    if (int32_t r = ZLMI_opti_dump(o)) return r;
  int32_t trm = 0;
  const int32_t r = zolmaopt_optimizelocaltrm(o->task, &trm);
  // Stored before r is looked at, so trmcode belongs to the latest solve even when that solve
  // returns an error.
  o->trmcode = trm;
  if (r != ZLM_RES_OK) return OPTI_RES(r);
  // Repeat solves are counted one by one: a single ZLMI_opti_optimize can add up to four, the
  // first solve, one from qualitycheck and two from infeascheck. A solve that returned an error
  // adds nothing.
  ZLMI_opti_accumulateinfo(o);
  if (o->log) ZLM_solutionsummary(o->task, ZLM_STREAM_LOG);
  return ZLMI_RES_OK;
}

// The basic solution when defined, else the interior one.
int32_t whichsol(ZLMI_opti *o, int32_t *which)
{
  ZLMbooleant def = 0;
  // Only the basic solution is tested. An answer of ZLM_SOL_ITR therefore does not promise that an
  // interior solution exists; ZLMI_opti_getsolsta and ZLMI_opti_getprosta test that themselves.
  if (int32_t r = ZLM_solutiondef(o->task, ZLM_SOL_BAS, &def)) return OPTI_RES(r);
  *which = def ? ZLM_SOL_BAS : ZLM_SOL_ITR;
  return ZLMI_RES_OK;
}

// Turns a pair of bounds with IEEE infinities into a bound key and finite numbers. For example lb
// = -inf, ub = 5 gives ZLM_BK_UP with -1e30 and 5, and lb = ub = 2 gives ZLM_BK_FX. Only a true
// infinity counts as missing: a lower bound of -1e30 passed in is taken as a finite one. A pair
// with lb > ub is not refused here and becomes ZLM_BK_RA.
int32_t bound(double lb, double ub, int32_t *key, double *l, double *u)
{
  const bool hl = lb > -inf, hu = ub < inf;
  *l = hl ? lb : -1e30;
  *u = hu ? ub : 1e30;
  if (hl && hu)
    *key = lb == ub ? ZLM_BK_FX : ZLM_BK_RA;
  else
    *key = hl ? ZLM_BK_LO : hu ? ZLM_BK_UP : ZLM_BK_FR;
  return ZLMI_RES_OK;
}

int32_t setint(ZLMI_opti *o, int32_t k, int32_t v)
{
  return OPTI_RES(ZLM_putintparam(o->task, k, v));
}
int32_t setdou(ZLMI_opti *o, int32_t k, double v)
{
  return OPTI_RES(ZLM_putdouparam(o->task, k, v));
}

// The primal and dual violations of a simplex answer against the
// optimizer's tolerances; a failing side solves again with a fresh factor
// and without scaling.
int32_t qualitycheck(ZLMI_opti *o)
{
  // The status decides which sides are tested: unknown (0) and optimal need both, primal feasible
  // only the primal side, dual feasible only the dual one. Other statuses, infeasibility
  // certificates among them, pass through untested; ZLMI_opti_optimize sends primal certificates
  // to infeascheck.
  int32_t solsta = 0;
  if (int32_t r = ZLMI_opti_getsolsta(o, &solsta)) return r;
  int32_t which = 0;
  if (int32_t r = whichsol(o, &which)) return r;
  double pobj = 0, pcon = 0, pvar = 0, pbar = 0, pcone = 0, pitg = 0;
  double dobj = 0, dcon = 0, dvar = 0, dbar = 0, dcone = 0;
  if (int32_t r = ZLM_getsolutioninfo(o->task, which, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg,
                                      &dobj, &dcon, &dvar, &dbar, &dcone))
    return OPTI_RES(r);
  const ZLMI_settings &s = *o->optienv->settings;
  bool ok = true;
  // With feastol = 1e-6 and inttol = 1e-5 the larger of the row and variable violations may reach
  // 1e-6. This is the same minimum that ZLMI_opti_putrelaxparams sets as the basis tolerance on x,
  // so the two should change together.
  if (solsta == 0 || solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_PRIM_FEAS)
    ok = std::max(pcon, pvar) < std::min(s.feastol, s.inttol) + machineeps;
  if (ok && (solsta == 0 || solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_DUAL_FEAS))
    ok = std::max(dcon, dvar) < 1e-5 + machineeps;
  if (ok) return ZLMI_RES_OK;
  // Without the stored factor and without scaling, the second solve does not repeat the numerical
  // setup of the first. Its answer is taken as it comes and not measured again.
  if (int32_t r = setint(o, ZLM_IPAR_SIM_HOTSTART_LU, 0)) return r;
  if (int32_t r = setint(o, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE)) return r;
  if (int32_t r = resolve(o)) return r;
  // Put back for the next solve. The values are fixed ones, not those found on entry, so a
  // caller's own scaling choice does not survive a repeat solve. An error from resolve returns
  // before this point and leaves the changed values on the task.
  if (int32_t r = setint(o, ZLM_IPAR_SIM_HOTSTART_LU, 1)) return r;
  return setint(o, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_FREE);
}

// Tries to confirm an infeasibility answer in two stages: first a solve without the stored factor,
// then, if the certificate still fails, a solve without any hot start. The result code reports
// only errors, not whether the certificate held in the end, so callers read the final status from
// the task.
int32_t infeascheck(ZLMI_opti *o)
{
  bool ok = false;
  if (int32_t r = ZLMI_opti_certificateok(o, &ok)) return r;
  if (!ok) {
    if (int32_t r = setint(o, ZLM_IPAR_SIM_HOTSTART_LU, 0)) return r;
    if (int32_t r = resolve(o)) return r;
    if (int32_t r = setint(o, ZLM_IPAR_SIM_HOTSTART_LU, 1)) return r;
  }
  int32_t solsta = 0;
  if (int32_t r = ZLMI_opti_getsolsta(o, &solsta)) return r;
  // The repeat solve may have found another status. Then there is no certificate left to judge and
  // the new answer stands.
  if (solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) return ZLMI_RES_OK;
  if (int32_t r = ZLMI_opti_certificateok(o, &ok)) return r;
  int32_t hot = 0;
  if (int32_t r = ZLM_getintparam(o->task, ZLM_IPAR_SIM_HOTSTART, &hot)) return OPTI_RES(r);
  // A cold solve is worth trying only if the last one started from the status keys. With another
  // hot start setting nothing more is done, and that setting is left alone.
  if (ok || hot != ZLM_SIM_HOTSTART_STATUS_KEYS) return ZLMI_RES_OK;
  if (int32_t r = setint(o, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE)) return r;
  if (int32_t r = resolve(o)) return r;
  return setint(o, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_STATUS_KEYS);
}

// Sizes v to the rows or columns of the task and fills it from the
// basic-else-interior solution through fill(task, which, data).
template <class Fill>
int32_t solutionvector(ZLMI_opti *o, bool rows, std::vector<double> *v, Fill fill)
{
  // The allocation of v can throw, and this module reports errors by code, so the exception is
  // turned into ZLMI_RES_ERR_SPACE here.
  try {
    int32_t n = 0;
    if (int32_t r = rows ? ZLM_getnumcon(o->task, &n) : ZLM_getnumvar(o->task, &n))
      return OPTI_RES(r);
    int32_t which = 0;
    if (int32_t r = whichsol(o, &which)) return r;
    // Old contents are replaced by zeros before the read, so v already has its new size and has
    // lost its earlier values even if fill then fails.
    v->assign(n, 0.0);
    return OPTI_RES(fill(which, n, v->data()));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

// Fits the library getters that take only a task, a solution and an array into solutionvector.
// Here rows must match the getter, because it alone fixes the array's length: true for slc and
// suc, false for slx and sux.
int32_t getvector(ZLMI_opti *o, bool rows, ZLMrescodee (*get)(ZLMtask_t, ZLMint32t, ZLMrealt *),
                  std::vector<double> *v)
{
  return solutionvector(
      o, rows, v, [&](int32_t which, int32_t, double *data) { return get(o->task, which, data); });
}

// A whole solution vector of the basic-else-interior solution.
int32_t getslice(ZLMI_opti *o, bool rows, int32_t item, std::vector<double> *v)
{
  return solutionvector(o, rows, v, [&](int32_t which, int32_t n, double *data) {
    return ZLM_getsolutionslice(o->task, which, item, 0, n, data);
  });
}

// The solution the unchecked element reads use.
int32_t elementsol(const ZLMI_opti *o)
{
  // The same preference as whichsol, but asked of the task's data directly and without a result
  // code, which suits the element reads that return a plain value.
  return zolmasol_isdefined(o->task, ZLM_SOL_BAS) ? ZLM_SOL_BAS : ZLM_SOL_ITR;
}

int32_t iinf(ZLMI_opti *o, int32_t k, int32_t *v)
{
  *v = 0;
  return OPTI_RES(ZLM_getintinf(o->task, k, v));
}

// Folds the result code into the value: -1 stands for a failed read, so callers should test for a
// negative number before adding it to a total.
int32_t iinfcount(ZLMI_opti *o, int32_t k)
{
  int32_t v = 0;
  return iinf(o, k, &v) == ZLMI_RES_OK ? v : -1;
}

}  // namespace

// Prefixes each output line with "> " even when the text arrives in pieces. The text "a\nb" prints
// "> a", a newline and "> b", and leaves logopen true; a following "c\n" then continues that line
// without a new prefix. An empty text prints nothing and leaves the state as it was.
void ZLMI_opti_logprinter(void *, const char *text)
{
  // Held over the whole text, so pieces from child tasks on different threads do not mix within
  // one call and logopen matches what was really printed.
  std::lock_guard<std::mutex> lock(logmutex);
  const char *p = text;
  while (*p) {
    const char *nl = p;
    while (*nl && *nl != '\n') ++nl;
    if (!logopen) std::fputs("> ", stdout);
    if (*nl == '\n') {
      // The length includes the newline itself, hence the + 1. The precision is needed because p
      // is not terminated at the end of the line.
      std::printf("%.*s", static_cast<int>(nl - p + 1), p);
      logopen = false;
      p = nl + 1;
    } else {
      std::printf("%.*s", static_cast<int>(nl - p), p);
      logopen = true;
      p = nl;
    }
  }
}

// Adds the counters of the task's last solve to the totals of the shared environment. Calling it
// twice after one solve would count that solve twice.
void ZLMI_opti_accumulateinfo(ZLMI_opti *o)
{
  ZLMI_optienv *e = o->optienv;
  // Children on several threads share one ZLMI_optienv. The lock keeps their additions from
  // getting lost and keeps ZLMI_optienv_writeinfo from reading half-updated sums.
  std::lock_guard<std::mutex> lock(e->mutex);
  ++e->optimizations;
  for (int32_t k : sumiinf) e->isum[k] += zolmainfo_getiinf(o->task, k);
  for (int32_t k : sumdinf) e->dsum[k] += zolmainfo_getdinf(o->task, k);
}

int32_t ZLMI_optienv_create(ZLMenv_t env, const ZLMI_settings *settings, ZLMI_optienv **out)
{
  *out = nullptr;
  try {
    auto *e = new ZLMI_optienv;
    *out = e;
    // The environment and the settings are kept as plain pointers and are not freed by
    // ZLMI_optienv_free, so both must outlive this object and the children made from it.
    e->env = env;
    e->settings = settings;
    // The time limit is measured from here: ZLMI_opti_optimize subtracts the time since this
    // moment, so all children draw on one common budget. A steady clock is not moved by changes to
    // the system time.
    e->start = std::chrono::steady_clock::now();
    e->isum.assign(numiinf, 0);
    e->dsum.assign(numdinf, 0.0);
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

void ZLMI_optienv_free(ZLMI_optienv **optienv)
{
  if (!optienv || !*optienv) return;
  delete *optienv;
  *optienv = nullptr;
}

double ZLMI_optienv_elapsed(const ZLMI_optienv *e)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - e->start).count();
}

void ZLMI_optienv_writeinfo(ZLMI_optienv *e, ZLMtask_t task)
{
  std::lock_guard<std::mutex> lock(e->mutex);
  // The count is kept in 64 bits but the item takes 32, so it is capped: 3000000000 solves are
  // written as 2147483647 instead of wrapping to a negative number.
  zolmainfo_putiinfprivate(task, ZOLMA_PIINF_MIO_NUM_CONT_SOLVES,
                           static_cast<int32_t>(std::min<int64_t>(e->optimizations, INT32_MAX)));
  for (int32_t k : sumiinf) zolmainfo_putiinf(task, k, e->isum[k]);
  for (int32_t k : sumdinf) zolmainfo_putdinf(task, k, e->dsum[k]);
}

int32_t ZLMI_opti_create(ZLMI_optienv *optienv, ZLMI_opti **out)
{
  *out = nullptr;
  ZLMI_opti *o = nullptr;
  try {
    o = new ZLMI_opti;
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  o->optienv = optienv;
  if (int32_t r = ZLM_maketask(optienv->env, 0, 0, &o->task)) {
    // The wrapper owns nothing yet when making the task fails, so a plain delete is enough and
    // *out stays null.
    delete o;
    return OPTI_RES(r);
  }
  zolmadat_setconicallowed(o->task);
  *out = o;
  return ZLMI_RES_OK;
}

// Takes over the task in either case: on success ZLMI_opti_free deletes it later, and when the
// wrapper cannot be allocated it is deleted here. The caller must not delete it after this call,
// whatever the result.
int32_t ZLMI_opti_adopt(ZLMI_optienv *optienv, ZLMtask_t task, ZLMI_opti **out)
{
  *out = nullptr;
  ZLMI_opti *o = new (std::nothrow) ZLMI_opti;
  if (!o) {
    ZLM_deletetask(&task);
    return ZLMI_RES_ERR_SPACE;
  }
  o->optienv = optienv;
  o->task = task;
  // An adopted clone is a child of the search like a made task.
  zolmadat_setconicallowed(o->task);
  *out = o;
  return ZLMI_RES_OK;
}

void ZLMI_opti_free(ZLMI_opti **opti)
{
  if (!opti || !*opti) return;
  // The task goes first, while the wrapper that holds its handle still exists. The shared optienv
  // is not owned by a child and is left alone.
  ZLM_deletetask(&(*opti)->task);
  delete *opti;
  *opti = nullptr;
}

int32_t ZLMI_opti_putvarbound(ZLMI_opti *o, int32_t j, double lb, double ub)
{
  int32_t key = 0;
  double l = 0, u = 0;
  bound(lb, ub, &key, &l, &u);
  return OPTI_RES(ZLM_putvarbound(o->task, j, key, l, u));
}

int32_t ZLMI_opti_putconbound(ZLMI_opti *o, int32_t i, double lb, double ub)
{
  int32_t key = 0;
  double l = 0, u = 0;
  bound(lb, ub, &key, &l, &u);
  return OPTI_RES(ZLM_putconbound(o->task, i, key, l, u));
}

// Grows or shrinks the task to n rows. New rows are appended at the end; when shrinking, the last
// ones go. With 5 rows and n = 3 the list is 4, 3, and a negative n removes all rows just as 0
// does.
int32_t ZLMI_opti_setnumcon(ZLMI_opti *o, int32_t n)
{
  int32_t m = 0;
  if (int32_t r = ZLM_getnumcon(o->task, &m)) return OPTI_RES(r);
  if (n > m) return ZLMI_opti_appendcons(o, n - m);
  if (n >= m) return ZLMI_RES_OK;
  try {
    std::vector<int32_t> list;
    for (int32_t i = m - 1; i >= std::max(n, 0); --i) list.push_back(i);
    return ZLMI_opti_removecons(o, list.data(), static_cast<int32_t>(list.size()));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

// Stops at the first failure, with the bounds of earlier variables already replaced. The task must
// already have at least p.numvar variables, as none are appended here.
int32_t ZLMI_opti_putvarbounds(ZLMI_opti *o, const ZLMI_prob &p)
{
  for (int32_t j = 0; j < p.numvar; ++j)
    if (int32_t r = ZLMI_opti_putvarbound(o, j, ZLMI_var_getlb(p, j), ZLMI_var_getub(p, j)))
      return r;
  return ZLMI_RES_OK;
}

// The key is read but not passed on, and the numbers come as the task gives them: the 1e30 that
// stands for an infinite side in ZLMI_opti_putvarbound is not turned back into an infinity.
int32_t ZLMI_opti_getvarbound(ZLMI_opti *o, int32_t j, double *lb, double *ub)
{
  int32_t key = 0;
  return OPTI_RES(ZLM_getvarbound(o->task, j, &key, lb, ub));
}

int32_t ZLMI_opti_getconbound(ZLMI_opti *o, int32_t i, double *lb, double *ub)
{
  int32_t key = 0;
  return OPTI_RES(ZLM_getconbound(o->task, i, &key, lb, ub));
}

int32_t ZLMI_opti_appendvars(ZLMI_opti *o, int32_t n)
{
  return n == 0 ? ZLMI_RES_OK : OPTI_RES(ZLM_appendvars(o->task, n));
}

int32_t ZLMI_opti_removevars(ZLMI_opti *o, const int32_t *list, int32_t n)
{
  return OPTI_RES(ZLM_removevars(o->task, n, list));
}

int32_t ZLMI_opti_appendcons(ZLMI_opti *o, int32_t n)
{
  return n == 0 ? ZLMI_RES_OK : OPTI_RES(ZLM_appendcons(o->task, n));
}

int32_t ZLMI_opti_removecons(ZLMI_opti *o, const int32_t *list, int32_t n)
{
  return OPTI_RES(ZLM_removecons(o->task, n, list));
}

// Returns -1 when the count cannot be read. The range tests in element and basisentry rely on
// this: with n = -1 no index k >= 0 passes k < n, so they fall back to their default.
int32_t ZLMI_opti_getnumvar(ZLMI_opti *o)
{
  int32_t n = 0;
  return ZLM_getnumvar(o->task, &n) == ZLM_RES_OK ? n : -1;
}

int32_t ZLMI_opti_getnumcon(ZLMI_opti *o)
{
  int32_t m = 0;
  return ZLM_getnumcon(o->task, &m) == ZLM_RES_OK ? m : -1;
}

int32_t ZLMI_opti_putvarinteger(ZLMI_opti *o, int32_t j)
{
  return OPTI_RES(ZLM_putvartype(o->task, j, ZLM_VAR_TYPE_INT));
}

int32_t ZLMI_opti_putvarname(ZLMI_opti *o, int32_t j, const char *name)
{
  return OPTI_RES(ZLM_putvarname(o->task, j, name));
}

int32_t ZLMI_opti_putconname(ZLMI_opti *o, int32_t i, const char *name)
{
  return OPTI_RES(ZLM_putconname(o->task, i, name));
}

int32_t ZLMI_opti_putarow(ZLMI_opti *o, const double *values, const int32_t *subs, int32_t nz,
                          int32_t i)
{
  return OPTI_RES(ZLM_putarow(o->task, i, nz, subs, values));
}

int32_t ZLMI_opti_putcj(ZLMI_opti *o, int32_t j, double c)
{
  return OPTI_RES(ZLM_putcj(o->task, j, c));
}

int32_t ZLMI_opti_putcfix(ZLMI_opti *o, double cfix)
{
  return OPTI_RES(ZLM_putcfix(o->task, cfix));
}

int32_t ZLMI_opti_appendcone(ZLMI_opti *o, const int32_t *members, int32_t count, int32_t type,
                             bool hasparameter, double parameter)
{
  // A type outside 0 to 5 is replaced by 1 and not reported as an error.
  const int32_t ct = type >= 0 && type < 6 ? type : 1;
  return OPTI_RES(ZLM_appendcone(o->task, ct, hasparameter ? parameter : 0.0, count, members));
}

int32_t ZLMI_opti_removecones(ZLMI_opti *o)
{
  int32_t k = 0;
  if (int32_t r = ZLM_getnumcone(o->task, &k)) return OPTI_RES(r);
  // From the last cone down, so that removing one does not shift the index of those still to be
  // removed.
  for (int32_t c = k - 1; c >= 0; --c)
    if (int32_t r = ZLM_removecones(o->task, 1, &c)) return OPTI_RES(r);
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_putmaxnumvar(ZLMI_opti *o, int32_t n)
{
  return OPTI_RES(ZLM_putmaxnumvar(o->task, n));
}

int32_t ZLMI_opti_putmaxnumcon(ZLMI_opti *o, int32_t n)
{
  return OPTI_RES(ZLM_putmaxnumcon(o->task, n));
}

int32_t ZLMI_opti_putmaxnumanz(ZLMI_opti *o, int64_t n)
{
  return OPTI_RES(ZLM_putmaxnumanz(o->task, n));
}

// Changes the task besides writing it: the two OPF parameters stay on and the objective's name
// becomes "OBJ".
int32_t ZLMI_opti_write(ZLMI_opti *o, const char *path)
{
  if (int32_t r = setint(o, ZLM_IPAR_OPF_WRITE_PARAMETERS, 1)) return r;
  if (int32_t r = setint(o, ZLM_IPAR_OPF_WRITE_SOLUTIONS, 1)) return r;
  if (int32_t r = ZLM_putobjname(o->task, "OBJ")) return OPTI_RES(r);
  return OPTI_RES(ZLM_writedata(o->task, path));
}

int32_t ZLMI_opti_putrelaxparams(ZLMI_opti *o, bool conic)
{
  const ZLMI_settings &s = *o->optienv->settings;
  const std::pair<int32_t, int32_t> head[] = {{ZLM_IPAR_SIM_CACHE, 0},
                                              {ZLM_IPAR_REQUEST_INTPNT, 1}};
  for (auto [k, v] : head)
    if (int32_t r = setint(o, k, v)) return r;
  // A seed of 42 leaves the task's own simplex seed in place. Others are reduced to 0 to 32748;
  // the unsigned cast comes before the remainder so that a negative seed cannot give a negative
  // result. A seed of -1 becomes 4294967295 and gives 1443.
  if (s.seed != 42)
    if (int32_t r = setint(o, ZLM_IPAR_SIM_SEED,
                           static_cast<int32_t>(static_cast<uint32_t>(s.seed) % 32749u)))
      return r;
  if (int32_t r = setint(o, ZLM_IPAR_TIMING_LEVEL, 0)) return r;
  // Reads the flag that ZLMI_opti_putlogparams sets, so logging has to be switched on before this
  // call for the levels here to apply.
  if (o->log) {
    const std::pair<int32_t, int32_t> logs[] = {{ZLM_IPAR_LOG_PRESOLVE, 100000},
                                                {ZLM_IPAR_LOG_SIM, 1000000},
                                                {ZLM_IPAR_LOG_CUT_SECOND_OPT, 0}};
    for (auto [k, v] : logs)
      if (int32_t r = setint(o, k, v)) return r;
  }
  const std::pair<int32_t, int32_t> mid[] = {{ZLM_IPAR_MIO_MODE, ZLM_MIO_MODE_IGNORED},
                                             {ZLM_IPAR_PRESOLVE_USE, 1},
                                             {ZLM_IPAR_AUTO_UPDATE_SOL_INFO, 0},
                                             {ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_STATUS_KEYS},
                                             {ZLM_IPAR_FOLDING_USE, 0},
                                             {ZLM_IPAR_SIM_DETECT_PWL, 0}};
  for (auto [k, v] : mid)
    if (int32_t r = setint(o, k, v)) return r;
  if (conic) {
    if (int32_t r = setint(o, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE)) return r;
    // The flag steers the later solves: ZLMI_opti_optimize drops the old basic solution when it is
    // set and runs the simplex checks when it is not. It has to be kept in step with the optimizer
    // parameter.
    o->interior = true;
  } else {
    if (int32_t r = setint(o, ZLM_IPAR_OPTIMIZER, s.rootoptimizer)) return r;
    o->interior = s.rootoptimizer == ZLM_OPTIMIZER_FREE || s.rootoptimizer == 2 ||
                  s.rootoptimizer == ZLM_OPTIMIZER_INTPNT;
  }
  if (int32_t r = setdou(o, ZLM_DPAR_BASIS_TOL_S, 1e-9)) return r;
  if (int32_t r = setdou(o, ZLM_DPAR_BASIS_REL_TOL_S, 0.0)) return r;
  if (int32_t r = setdou(o, ZLM_DPAR_BASIS_TOL_X, std::min(s.feastol, s.inttol))) return r;
  if (int32_t r = setint(o, ZLM_IPAR_MIO_MODE, ZLM_MIO_MODE_IGNORED)) return r;
  return setint(o, ZLM_IPAR_NUM_THREADS, s.numthreads);
}

// Sets only the parameters it names. Hot start, basis tolerances and the mixed-integer mode keep
// what the task already has, for example from ZLMI_opti_putrelaxparams.
int32_t ZLMI_opti_putnodeparams(ZLMI_opti *o, bool conic)
{
  const ZLMI_settings &s = *o->optienv->settings;
  const std::pair<int32_t, int32_t> head[] = {{ZLM_IPAR_NUM_THREADS, 1},
                                              {ZLM_IPAR_TIMING_LEVEL, 0},
                                              {ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL},
                                              {ZLM_IPAR_SIM_SWITCH_OPTIMIZER, 0},
                                              {ZLM_IPAR_SIM_PRECISION_BOOST, 1}};
  for (auto [k, v] : head)
    if (int32_t r = setint(o, k, v)) return r;
  if (conic) {
    if (int32_t r = setint(o, ZLM_IPAR_PRESOLVE_USE, 1)) return r;
    if (int32_t r = setint(o, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE)) return r;
    o->interior = true;
    return ZLMI_RES_OK;
  }
  if (int32_t r = setint(o, ZLM_IPAR_PRESOLVE_USE, 0)) return r;
  const int32_t v = s.nodeoptimizer;
  // A free choice means dual simplex here, unlike in ZLMI_opti_putrelaxparams, where it is passed
  // on and counts as interior. The flag is therefore false and the simplex checks apply.
  if (v == ZLM_OPTIMIZER_FREE) {
    o->interior = false;
    return setint(o, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX);
  }
  o->interior = v == ZLM_OPTIMIZER_INTPNT;
  return setint(o, ZLM_IPAR_OPTIMIZER, v);
}

int32_t ZLMI_opti_putlogparams(ZLMI_opti *o, bool on)
{
  // Cleared first and set to on only after the stream is linked, so an error on the way leaves the
  // flag off and resolve prints no solution summary.
  o->log = false;
  const std::pair<int32_t, int32_t> params[] = {{ZLM_IPAR_LOG_PRESOLVE, on ? 100000 : 0},
                                                {ZLM_IPAR_LOG_CUT_SECOND_OPT, on ? 0 : 1},
                                                {ZLM_IPAR_LOG_SIM, on ? 1000000 : 0},
                                                {ZLM_IPAR_LOG_SIM_FREQ, 500}};
  for (auto [k, v] : params)
    if (int32_t r = setint(o, k, v)) return r;
  const int32_t r =
      on ? ZLM_linkfunctotaskstream(o->task, ZLM_STREAM_LOG, nullptr, ZLMI_opti_logprinter)
         : ZLM_unlinkfuncfromtaskstream(o->task, ZLM_STREAM_LOG);
  if (r != ZLM_RES_OK) return OPTI_RES(r);
  o->log = on;
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_putmaxiter(ZLMI_opti *o, int32_t n)
{
  return setint(o, ZLM_IPAR_SIM_MAX_ITERATIONS, n);
}

int32_t ZLMI_opti_putobjcut(ZLMI_opti *o, double cut)
{
  return setdou(o, ZLM_DPAR_UPPER_OBJ_CUT, cut);
}

// Moves the cut to twice the task's finite threshold, which puts it beyond the range where a cut
// counts as finite: a threshold of 5e29 gives a cut of 1e30. Reading the threshold keeps this
// right if that parameter is changed.
int32_t ZLMI_opti_clearobjcut(ZLMI_opti *o)
{
  double trh = 0.0;
  if (int32_t r = ZLM_getdouparam(o->task, ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH, &trh))
    return OPTI_RES(r);
  return setdou(o, ZLM_DPAR_UPPER_OBJ_CUT, 2.0 * trh);
}

int32_t ZLMI_opti_puthotstartlu(ZLMI_opti *o, bool on)
{
  return setint(o, ZLM_IPAR_SIM_HOTSTART_LU, on ? 1 : 0);
}

int32_t ZLMI_opti_putbasistol(ZLMI_opti *o, double tol)
{
  return setdou(o, ZLM_DPAR_BASIS_TOL_S, tol);
}

int32_t ZLMI_opti_putpresolve(ZLMI_opti *o, bool on)
{
  return setint(o, ZLM_IPAR_PRESOLVE_USE, on ? 1 : 0);
}

// Fetches the basis object while reuse of the stored factor is switched off, then allows reuse
// again for later solves. If the middle step fails, reuse stays off.
int32_t ZLMI_opti_resetbasisfactor(ZLMI_opti *o)
{
  if (int32_t r = ZLMI_opti_puthotstartlu(o, false)) return r;
  if (int32_t r = zolmabas_getbasisobject(o->task)) return OPTI_RES(r);
  return ZLMI_opti_puthotstartlu(o, true);
}

int32_t ZLMI_opti_dump(ZLMI_opti *o)
{
  // The text goes to standard error: standard output may carry a protocol
  // (the worker's frames).
  char name[64];
  // The number runs from 0 to 9999 and then starts again, so the 10001st dump takes the name of
  // the first. The counter is atomic, so children dumping at the same time draw different numbers.
  std::snprintf(name, sizeof name, "%smiotask%d%s", "dump/", dumpcounter++ % 10000, ".task");
  std::fprintf(stderr, "Writing subproblem to %s\n", name);
  if (ZLM_putintparam(o->task, ZLM_IPAR_OPF_WRITE_PARAMETERS, 1) != ZLM_RES_OK ||
      ZLM_writedata(o->task, name) != ZLM_RES_OK) {
    std::fprintf(stderr, "Failed to write file %s\n", name);
    return ZLMI_RES_ERR_MIO_INTERNAL;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_optimize(ZLMI_opti *o)
{
  const ZLMI_settings &s = *o->optienv->settings;
  // A negative limit means none. What is left of the common budget is cut off at 0: a limit of 60
  // with 75 seconds gone gives 0 and not -15, which could be read as no limit.
  if (s.timelimit >= 0)
    if (int32_t r = setdou(o, ZLM_DPAR_OPTIMIZER_MAX_TIME,
                           std::max(s.timelimit - ZLMI_optienv_elapsed(o->optienv), 0.0)))
      return r;
  // whichsol prefers a basic solution whenever one is defined. Without this delete, one left from
  // an earlier solve would hide the new interior answer.
  if (o->interior) ZLM_deletesolution(o->task, ZLM_SOL_BAS);
  if (int32_t r = resolve(o)) return r;
  if (!o->interior) {
    const bool limit =
        o->trmcode == ZLM_RES_TRM_MAX_ITERATIONS || o->trmcode == ZLM_RES_TRM_MAX_TIME;
    // A solve stopped by the iteration or time limit is unfinished, so its violations say nothing
    // about numerical trouble and a repeat would only spend more time.
    if (!limit)
      if (int32_t r = qualitycheck(o)) return r;
    int32_t solsta = 0;
    if (int32_t r = ZLMI_opti_getsolsta(o, &solsta)) return r;
    if (!o->interior && solsta == ZLM_SOL_STA_PRIM_INFEAS_CER)
      if (int32_t r = infeascheck(o)) return r;
  }
  // Looks at the code of the latest solve, which may be a repeat from the checks. An iteration
  // limit is not an error here; callers ask ZLMI_opti_itlimreached about it.
  if (o->trmcode == ZLM_RES_TRM_MAX_TIME) return ZLMI_RES_TRM_MAX_TIME;
  if (o->trmcode == ZLM_RES_TRM_USER_CALLBACK) return ZLMI_RES_TRM_USER_CB;
  // The objective cut holds for one solve and must be set again before the next. The returns above
  // skip this step, so after a time or callback stop the cut is still on the task.
  return ZLMI_opti_clearobjcut(o);
}

int32_t ZLMI_opti_optimize_hotstart(ZLMI_opti *o)
{
  if (!o->interior) {
    // Solves once without the stored factor but leaves the hot start parameter itself alone. A
    // result other than OK, a time limit included, returns before reuse of the factor is switched
    // on again.
    if (int32_t r = ZLMI_opti_puthotstartlu(o, false)) return r;
    if (int32_t r = ZLMI_opti_optimize(o)) return r;
    return ZLMI_opti_puthotstartlu(o, true);
  }
  int32_t form = 0, solsta = 0;
  if (int32_t r = ZLM_getintparam(o->task, ZLM_IPAR_SOLVE_FORM, &form)) return OPTI_RES(r);
  // With the form left free, the interior optimizer is made to try the other one: if it reports
  // that it solved the dual (1), the primal form is set, otherwise the dual. A form that brings a
  // known status is kept for later solves; with the status still unknown the choice is freed
  // again.
  if (form == ZLM_SOLVE_FREE) {
    int32_t dual = 0;
    if (int32_t r = ZLM_getintinf(o->task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual)) return OPTI_RES(r);
    if (int32_t r = setint(o, ZLM_IPAR_SOLVE_FORM, dual == 1 ? ZLM_SOLVE_PRIMAL : ZLM_SOLVE_DUAL))
      return r;
    if (int32_t r = ZLMI_opti_optimize(o)) return r;
    if (int32_t r = ZLMI_opti_getsolsta(o, &solsta)) return r;
    if (solsta == 0)
      if (int32_t r = setint(o, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_FREE)) return r;
  }
  if (int32_t r = ZLMI_opti_getsolsta(o, &solsta)) return r;
  // Only an unknown status leads to the last attempt, without presolve. When the form was already
  // fixed and the status is known, the function returns here without having solved anything.
  if (solsta != 0) return ZLMI_RES_OK;
  if (int32_t r = setint(o, ZLM_IPAR_PRESOLVE_USE, 0)) return r;
  if (int32_t r = ZLMI_opti_optimize(o)) return r;
  return setint(o, ZLM_IPAR_PRESOLVE_USE, 1);
}

bool ZLMI_opti_itlimreached(const ZLMI_opti *o) { return o->trmcode == ZLM_RES_TRM_MAX_ITERATIONS; }

bool ZLMI_opti_isinterior(const ZLMI_opti *o) { return o->interior; }

int32_t ZLMI_opti_getintinf122(ZLMI_opti *o, int32_t *iters)
{
  return iinf(o, ZLM_IINF_SIM_DUAL_ITER, iters);
}

int32_t ZLMI_opti_getintinf129(ZLMI_opti *o, int32_t *iters)
{
  return iinf(o, ZLM_IINF_SIM_PRIMAL_ITER, iters);
}

int32_t ZLMI_opti_getintinf18(ZLMI_opti *o, int32_t *iters)
{
  return iinf(o, ZLM_IINF_INTPNT_ITER, iters);
}

int32_t ZLMI_opti_simdualiter(ZLMI_opti *o) { return iinfcount(o, ZLM_IINF_SIM_DUAL_ITER); }
int32_t ZLMI_opti_simprimaliter(ZLMI_opti *o) { return iinfcount(o, ZLM_IINF_SIM_PRIMAL_ITER); }
int32_t ZLMI_opti_intpntiter(ZLMI_opti *o) { return iinfcount(o, ZLM_IINF_INTPNT_ITER); }

// Judges an infeasibility certificate by its dual objective, which has to be positive, at least
// 1000 times the largest violation, and not tiny against the largest dual value. Since *ok starts
// as true, it means something only when the result code is OK.
int32_t ZLMI_opti_certificateok(ZLMI_opti *o, bool *ok, bool *weak)
{
  *ok = true;
  if (weak) *weak = false;
  int32_t which = 0;
  if (int32_t r = whichsol(o, &which)) return r;
  double dobj = 0, dcon = 0, dvar = 0, dbar = 0, dcone = 0;
  if (int32_t r = ZLM_getsolutioninfo(o->task, which, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &dobj, &dcon, &dvar, &dbar, &dcone))
    return OPTI_RES(r);
  // The duals of a maximizing task come back negated, its certificate's
  // dual objective with them: the margin is that of the minimized form.
  ZLMint32t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  if (ZLM_getobjsense(o->task, &sense) == ZLM_RES_OK && sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE)
    dobj = -dobj;
  const double viol = std::max({dcon, dvar, dcone, 0.0});
  double big = 0.0;
  try {
    std::vector<double> v;
    ZLMrescodee (*const gets[4])(ZLMtask_t, ZLMint32t, ZLMrealt *) = {ZLM_getslc, ZLM_getsuc,
                                                                      ZLM_getslx, ZLM_getsux};
    for (int32_t k = 0; k < 4; ++k) {
      // A vector that cannot be read is passed over, so big covers just those that were read. If
      // it stays 0, the size tests below are skipped.
      if (getvector(o, k < 2, gets[k], &v) != ZLMI_RES_OK) continue;
      for (double d : v) big = std::max(big, std::fabs(d));
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  const ZLMI_settings &s = *o->optienv->settings;
  // The floor of 1e-300 avoids dividing by zero for an exact certificate. For example dobj = 2
  // with a violation of 1e-4 gives 20000 and passes, while a violation of 0.01 gives 200 and
  // fails.
  const bool margin = dobj > 0.0 && dobj / std::max(1e-300, viol) >= 1000.0;
  // Set from its own threshold and not from *ok, so it can be true whether or not the stricter or
  // looser test below accepts the certificate.
  if (weak) *weak = margin && (big == 0.0 || dobj / big >= ZLMI_WEAKCERTIFICATE);
  // Scaling a certificate scales dobj and big alike, so their ratio does not depend on its length.
  // With dobj = 2, big = 1e7 and a smaller tolerance of 1e-6, the ratio 2e-7 is too small and the
  // certificate is refused.
  if (!margin || (big > 0.0 && dobj / big < std::min(s.feastol, s.inttol))) *ok = false;
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_getsolsta(ZLMI_opti *o, int32_t *solsta)
{
  int32_t which = 0;
  if (int32_t r = whichsol(o, &which)) return r;
  ZLMbooleant def = 0;
  int32_t s = 0;
  if (which == ZLM_SOL_ITR) {
    // whichsol falls back to the interior solution without testing it, so the case of no solution
    // is caught here and reported as status 0, unknown, not as an error.
    if (int32_t r = ZLM_solutiondef(o->task, ZLM_SOL_ITR, &def)) return OPTI_RES(r);
    if (!def) {
      *solsta = 0;
      return ZLMI_RES_OK;
    }
  }
  if (int32_t r = ZLM_getsolsta(o->task, which, &s)) return OPTI_RES(r);
  *solsta = s >= 1 && s <= 8 ? s : 0;
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_getprosta(ZLMI_opti *o, int32_t *prosta)
{
  *prosta = 0;
  int32_t which = 0;
  if (int32_t r = whichsol(o, &which)) return r;
  // No solution at all: unknown.
  if (which == ZLM_SOL_ITR) {
    ZLMbooleant def = 0;
    if (int32_t r = ZLM_solutiondef(o->task, ZLM_SOL_ITR, &def)) return OPTI_RES(r);
    if (!def) return ZLMI_RES_OK;
  }
  int32_t p = 0;
  if (int32_t r = ZLM_getprosta(o->task, which, &p)) return OPTI_RES(r);
  // Mapped name by name to codes of this module, so callers do not depend on the library's
  // numbering. A status not listed becomes 0, the same as having no solution.
  switch (p) {
  case ZLM_PRO_STA_PRIM_AND_DUAL_FEAS: *prosta = 3; break;
  case ZLM_PRO_STA_PRIM_FEAS: *prosta = 1; break;
  case ZLM_PRO_STA_DUAL_FEAS: *prosta = 2; break;
  case ZLM_PRO_STA_PRIM_INFEAS: *prosta = 4; break;
  case ZLM_PRO_STA_DUAL_INFEAS: *prosta = 5; break;
  case ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS: *prosta = 6; break;
  case ZLM_PRO_STA_ILL_POSED: *prosta = 7; break;
  default: *prosta = 0; break;
  }
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_getprimalobj(ZLMI_opti *o, double *obj)
{
  int32_t which = 0;
  if (int32_t r = whichsol(o, &which)) return r;
  return OPTI_RES(ZLM_getprimalobj(o->task, which, obj));
}

int32_t ZLMI_opti_getdualobj(ZLMI_opti *o, double *obj)
{
  int32_t which = 0;
  if (int32_t r = whichsol(o, &which)) return r;
  return OPTI_RES(ZLM_getdualobj(o->task, which, obj));
}

int32_t ZLMI_opti_getxxslice(ZLMI_opti *o, std::vector<double> *xx)
{
  return getslice(o, false, ZLM_SOL_ITEM_XX, xx);
}

int32_t ZLMI_opti_getxcslice(ZLMI_opti *o, std::vector<double> *xc)
{
  return getslice(o, true, ZLM_SOL_ITEM_XC, xc);
}

int32_t ZLMI_opti_getyslice(ZLMI_opti *o, std::vector<double> *y)
{
  return getslice(o, true, ZLM_SOL_ITEM_Y, y);
}

int32_t ZLMI_opti_getslcvec(ZLMI_opti *o, std::vector<double> *slc)
{
  return getvector(o, true, ZLM_getslc, slc);
}

int32_t ZLMI_opti_getsucvec(ZLMI_opti *o, std::vector<double> *suc)
{
  return getvector(o, true, ZLM_getsuc, suc);
}

int32_t ZLMI_opti_getsnx(ZLMI_opti *o, std::vector<double> *snx)
{
  try {
    int32_t n = 0;
    if (int32_t r = ZLM_getnumvar(o->task, &n)) return OPTI_RES(r);
    snx->assign(n, 0.0);
    // Read from the interior solution directly, without the basic-first choice of the other vector
    // reads, so a defined basic solution does not affect it.
    return OPTI_RES(ZLM_getsnx(o->task, ZLM_SOL_ITR, snx->data()));
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
}

namespace {

// One element of a vector of the element reads' solution; 0 for a
// solution that is not there or an index out of range.
double element(ZLMI_opti *o, bool rows, double *(*get)(const zlmtaskt *, int32_t), int32_t k)
{
  const int32_t n = rows ? ZLMI_opti_getnumcon(o) : ZLMI_opti_getnumvar(o);
  const double *v = get(o->task, elementsol(o));
  return v && k >= 0 && k < n ? v[k] : 0.0;
}

}  // namespace

double ZLMI_opti_getxxj(ZLMI_opti *o, int32_t j) { return element(o, false, zolmasol_getxx, j); }
double ZLMI_opti_getslxj(ZLMI_opti *o, int32_t j) { return element(o, false, zolmasol_getslx, j); }
double ZLMI_opti_getsuxj(ZLMI_opti *o, int32_t j) { return element(o, false, zolmasol_getsux, j); }
double ZLMI_opti_getslci(ZLMI_opti *o, int32_t i) { return element(o, true, zolmasol_getslc, i); }
double ZLMI_opti_getsuci(ZLMI_opti *o, int32_t i) { return element(o, true, zolmasol_getsuc, i); }

int32_t ZLMI_opti_getslx(ZLMI_opti *o, std::vector<double> *slx)
{
  return getvector(o, false, ZLM_getslx, slx);
}

int32_t ZLMI_opti_getsux(ZLMI_opti *o, std::vector<double> *sux)
{
  return getvector(o, false, ZLM_getsux, sux);
}

int32_t ZLMI_opti_hasbasis(ZLMI_opti *o, bool *has)
{
  ZLMbooleant def = 0;
  if (int32_t r = ZLM_solutiondef(o->task, ZLM_SOL_BAS, &def)) return OPTI_RES(r);
  *has = def != 0;
  return ZLMI_RES_OK;
}

// Reduces a status key to four codes: 1 basic, 2 superbasic, 3 at lower, 4 at upper. A fixed entry
// goes to the side with the larger dual: a lower dual of 1 and an upper dual of 3 give 4, and a
// tie such as 0 and 0 gives 3.
int32_t ZLMI_opti_basiscode(int32_t key, double lowerdual, double upperdual)
{
  switch (key) {
  case ZLM_SK_BAS: return 1;
  case ZLM_SK_SUPBAS: return 2;
  case ZLM_SK_UPR: return 4;
  case ZLM_SK_FIX: return upperdual > lowerdual ? 4 : 3;
  case ZLM_SK_UNK:
  case ZLM_SK_LOW:
  case ZLM_SK_INF: return 3;
  default: return 1;
  }
}

int32_t ZLMI_opti_getbasis(ZLMI_opti *o, std::vector<int32_t> *con, std::vector<int32_t> *var)
{
  bool has = false;
  if (int32_t r = ZLMI_opti_hasbasis(o, &has)) return r;
  if (!has) return ZLMI_RES_ERR_MIO_INTERNAL;
  try {
    for (int32_t side = 0; side < 2; ++side) {
      std::vector<int32_t> *out = side == 0 ? con : var;
      // Either output may be null when the caller needs only the rows or only the variables.
      if (!out) continue;
      int32_t n = 0;
      if (int32_t r = side == 0 ? ZLM_getnumcon(o->task, &n) : ZLM_getnumvar(o->task, &n))
        return OPTI_RES(r);
      std::vector<int32_t> sk(n);
      std::vector<double> sl(n), su(n);
      if (int32_t r = side == 0 ? ZLM_getskc(o->task, ZLM_SOL_BAS, sk.data())
                                : ZLM_getskx(o->task, ZLM_SOL_BAS, sk.data()))
        return OPTI_RES(r);
      if (int32_t r = side == 0 ? ZLM_getslc(o->task, ZLM_SOL_BAS, sl.data())
                                : ZLM_getslx(o->task, ZLM_SOL_BAS, sl.data()))
        return OPTI_RES(r);
      if (int32_t r = side == 0 ? ZLM_getsuc(o->task, ZLM_SOL_BAS, su.data())
                                : ZLM_getsux(o->task, ZLM_SOL_BAS, su.data()))
        return OPTI_RES(r);
      out->resize(n);
      for (int32_t k = 0; k < n; ++k) (*out)[k] = ZLMI_opti_basiscode(sk[k], sl[k], su[k]);
    }
  } catch (const std::bad_alloc &) {
    return ZLMI_RES_ERR_SPACE;
  }
  return ZLMI_RES_OK;
}

// The vectors are passed without their lengths, so they must cover the task's rows and variables.
// Entries go in as status keys; codes from ZLMI_opti_getbasis are not translated back. If the
// second call fails, the row keys are already replaced.
int32_t ZLMI_opti_putbasis(ZLMI_opti *o, const std::vector<int32_t> &skc,
                           const std::vector<int32_t> &skx)
{
  if (int32_t r = ZLM_putskc(o->task, ZLM_SOL_BAS, skc.data())) return OPTI_RES(r);
  return OPTI_RES(ZLM_putskx(o->task, ZLM_SOL_BAS, skx.data()));
}

namespace {

// The basis code of entry k of the element reads' solution (3, at lower,
// when there is none).
int32_t basisentry(ZLMI_opti *o, bool rows, int32_t k)
{
  const int32_t which = elementsol(o);
  const int32_t n = rows ? ZLMI_opti_getnumcon(o) : ZLMI_opti_getnumvar(o);
  const int32_t *sk = rows ? zolmasol_getskc(o->task, which) : zolmasol_getskx(o->task, which);
  if (!sk || k < 0 || k >= n) return 3;
  // Duals that are missing count as 0, which sends a fixed entry to 3, at lower.
  const double *sl = rows ? zolmasol_getslc(o->task, which) : zolmasol_getslx(o->task, which);
  const double *su = rows ? zolmasol_getsuc(o->task, which) : zolmasol_getsux(o->task, which);
  return ZLMI_opti_basiscode(sk[k], sl ? sl[k] : 0.0, su ? su[k] : 0.0);
}

}  // namespace

int32_t ZLMI_opti_getbasisvar(ZLMI_opti *o, int32_t j) { return basisentry(o, false, j); }
int32_t ZLMI_opti_getbasiscon(ZLMI_opti *o, int32_t i) { return basisentry(o, true, i); }

// Writes the key together with zeros for the entry's numerical values, so values stored there
// earlier are lost.
int32_t ZLMI_opti_putskxj(ZLMI_opti *o, int32_t key, int32_t j)
{
  return OPTI_RES(zolmasol_setvarsol(o->task, j, ZLM_SOL_BAS, key, 0.0, 0.0, 0.0, 0.0));
}

int32_t ZLMI_opti_putskci(ZLMI_opti *o, int32_t key, int32_t i)
{
  return OPTI_RES(zolmasol_setconsol(o->task, i, ZLM_SOL_BAS, key, 0.0, 0.0, 0.0));
}

// Copies only the status keys of rows and variables, as a start for the next solve of dest. A
// source without a basic solution is no error and leaves dest as it is; tasks of different size
// are refused, since the keys are matched by index.
int32_t ZLMI_opti_copybasis(ZLMI_opti *dest, ZLMI_opti *source)
{
  if (!zolmasol_isdefined(source->task, ZLM_SOL_BAS)) return ZLMI_RES_OK;
  if (ZLMI_opti_getnumvar(dest) != ZLMI_opti_getnumvar(source) ||
      ZLMI_opti_getnumcon(dest) != ZLMI_opti_getnumcon(source))
    return ZLMI_RES_ERR_MIO_INTERNAL;
  // The status that dest had belonged to its old basis and does not describe the copied keys.
  zolmasol_setsolsta(dest->task, ZLM_SOL_BAS, ZLM_SOL_STA_UNKNOWN);
  if (!zolmasol_isdefined(dest->task, ZLM_SOL_BAS))
    if (int32_t r = zolmasol_alloc(dest->task, ZLM_SOL_BAS)) return OPTI_RES(r);
  zolmasol_copyskc(source->task, ZLM_SOL_BAS, zolmasol_getskc(dest->task, ZLM_SOL_BAS));
  zolmasol_copyskx(source->task, ZLM_SOL_BAS, zolmasol_getskx(dest->task, ZLM_SOL_BAS));
  return ZLMI_RES_OK;
}

int32_t ZLMI_opti_initbasissolve(ZLMI_opti *o, int32_t *basis, bool *singular, bool freshlu)
{
  *singular = false;
  if (freshlu)
    if (int32_t r = ZLMI_opti_puthotstartlu(o, false)) return r;
  const int32_t r = ZLM_initbasissolve(o->task, basis);
  // Restored before r is examined, so that neither a singular basis nor another error leaves reuse
  // of the factor switched off.
  if (freshlu)
    if (int32_t rr = ZLMI_opti_puthotstartlu(o, true)) return rr;
  // A singular basis is an expected outcome here: the call succeeds and the caller has to look at
  // *singular before using the basis.
  if (r == ZLM_RES_ERR_BASIS_SINGULAR) {
    *singular = true;
    return ZLMI_RES_OK;
  }
  return OPTI_RES(r);
}

int32_t ZLMI_opti_solvewithbasis(ZLMI_opti *o, int32_t i, double *work, int32_t *list,
                                 int32_t *count)
{
  int32_t m = 0;
  if (int32_t r = ZLM_getnumcon(o->task, &m)) return OPTI_RES(r);
  *count = 0;
  if (i < 0 || i >= m) return ZLMI_RES_ERR_MIO_INTERNAL;
  // Builds the right side as the unit vector of row i: a single nonzero, listed in list[0].
  // Nothing else in work is cleared here, so leftovers from an earlier solve are the caller's
  // concern. work and list are also handed to the solver, with count, to take the result.
  work[i] = 1.0;
  list[0] = i;
  return OPTI_RES(ZLM_solvewithbasis(o->task, 1, 1, list, work, count));
}
