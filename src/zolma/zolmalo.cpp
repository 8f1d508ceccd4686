// The linear optimizer's driver. It takes the task's linear problem into
// the root LO (kept rows as equalities, the task's columns, one slack
// column −1.0 per kept row whose bounds differ, the objective negated for
// maximization), runs the interior-point optimizer on it and writes the
// interior solution with its statuses into the task. Optimizers and stages
// that the library does not contain yet answer a clear "not available yet"
// error and write nothing.
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "cpub/sysenv.h"
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmalo.h"
#include "zolma/zolmaopt_drivers.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

// Solves a task's linear problem with the interior-point or the simplex optimizer and stores the
// result as the task's interior or basic solution. lo_optimize_from drives both paths: readcolumns
// and buildroot form the root LO, the chosen run fills a losolt, and writesolution maps that back.
// The steps share rowof and the order of the slack columns, which follow the task's columns in
// constraint order, so buildroot, writesolution and hotstart_statuses must walk the constraints
// alike. Maximization is solved as minimization of the negated objective, and the duals are
// negated back on writing.
constexpr double INF = std::numeric_limits<double>::infinity();

// Turns a bound key into a pair of limits, with infinity for a side the key leaves open. A fixed
// key takes both limits from bl and ignores bu, so l == u holds exactly and later comparisons
// recognize the equality.
void expandbound(int32_t bk, double bl, double bu, double *l, double *u)
{
  *l = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? bl : -INF;
  *u = bk == ZLM_BK_UP || bk == ZLM_BK_RA ? bu : (bk == ZLM_BK_FX ? bl : INF);
}

// The task's matrix by columns, all constraints included.
struct taskcolumns {
  // Column j occupies positions ptr[j] to ptr[j + 1] - 1 of sub and val; sub holds the task's
  // constraint indices, not root rows.
  std::vector<int64_t> ptr;
  std::vector<int32_t> sub;
  std::vector<double> val;
};

// Works in two passes, since the arrays can only be sized once the counts are summed: column
// counts 2, 0, 3 give ptr 0, 2, 2, 5. The first failing call ends it with that code.
int32_t readcolumns(zlmtaskt *task, taskcolumns &a)
{
  const int32_t n = task->numvar;
  a.ptr.assign(n + 1, 0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcolnumnz(task, j, &nz)) return r;
    a.ptr[j + 1] = a.ptr[j] + nz;
  }
  // The extra entry keeps both arrays non-empty when the matrix has no nonzeros.
  a.sub.assign(a.ptr[n] + 1, 0);
  a.val.assign(a.ptr[n] + 1, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0;
    if (const int32_t r = zolmaa_getcol(task, j, &nz, a.sub.data() + a.ptr[j], a.val.data() + a.ptr[j]))
      return r;
  }
  return ZLM_RES_OK;
}

// The root LO of the task; rowof[i] is the row of kept constraint i, numcon
// for a free constraint.
void buildroot(const zlmtaskt *task, const taskcolumns &a, double sign, loproblem &p,
               std::vector<int32_t> &rowof)
{
  // A row with differing bounds becomes an equality with a bounded slack: 2 ≤ aᵀx ≤ 5 turns into
  // aᵀx - s = 0 with 2 ≤ s ≤ 5. A row with equal bounds keeps its value as right-hand side and
  // gets no slack.
  const int32_t numcon = task->numcon, numvar = task->numvar;
  rowof.assign(numcon, numcon);
  std::vector<double> cl(numcon), cu(numcon);
  int32_t m = 0, nslack = 0;
  for (int32_t i = 0; i < numcon; ++i) {
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &cl[i], &cu[i]);
    if (task->bkc[i] == ZLM_BK_FR) continue;
    rowof[i] = m++;
    // The limits decide, not the key: a range constraint with equal ends counts as an equality
    // here and gets no slack. The same test must be used wherever slacks are counted or walked.
    nslack += cl[i] != cu[i];
  }
  p.m = m;
  p.n = numvar + nslack;
  p.c.assign(p.n, 0.0);
  p.bl.assign(p.n, 0.0);
  p.bu.assign(p.n, 0.0);
  p.b.assign(m, 0.0);
  p.colptr.assign(p.n + 1, 0);
  p.sub.clear();
  p.val.clear();
  p.sign = sign;
  p.cfix = sign * task->cfix;
  // Rows with a slack keep right-hand side 0, because their bounds sit on the slack column.
  for (int32_t i = 0; i < numcon; ++i)
    if (rowof[i] < numcon && cl[i] == cu[i]) p.b[rowof[i]] = cl[i];
  for (int32_t j = 0; j < numvar; ++j) {
    p.c[j] = sign * task->c[j];
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &p.bl[j], &p.bu[j]);
    for (int64_t k = a.ptr[j]; k < a.ptr[j + 1]; ++k) {
      const int32_t row = rowof[a.sub[k]];
      // Entries of free constraints are dropped here; writesolution still computes those
      // activities from the task's own columns.
      if (row == numcon) continue;
      p.sub.push_back(row);
      p.val.push_back(a.val[k]);
    }
    p.colptr[j + 1] = static_cast<int64_t>(p.sub.size());
  }
  // s is the next slack column; colptr[++s] closes the column just filled and moves on to the next
  // one.
  int32_t s = numvar;
  for (int32_t i = 0; i < numcon; ++i) {
    if (rowof[i] == numcon || cl[i] == cu[i]) continue;
    p.bl[s] = cl[i];
    p.bu[s] = cu[i];
    p.sub.push_back(rowof[i]);
    p.val.push_back(-1.0);
    p.colptr[++s] = static_cast<int64_t>(p.sub.size());
  }
}

// Writes a solution of the root LO into the task's solution `which`:
// statuses, values, the constraint activities and the duals scaled by the
// objective sense.
int32_t writesolution(zlmtaskt *task, const taskcolumns &a, int32_t which, const losolt &sol,
                      const std::vector<int32_t> &rowof)
{
  const int32_t numcon = task->numcon, numvar = task->numvar;
  // Free constraints have no root row, so they keep this default: basic, with zero duals.
  std::vector<int32_t> skc(numcon), conlo(numcon, LO_ACT_STA_BASIC);
  std::vector<double> slc(numcon, 0.0), suc(numcon, 0.0);
  int32_t s = numvar;
  for (int32_t i = 0; i < numcon; ++i) {
    const int32_t k = rowof[i];
    if (k == numcon) continue;
    double l, u;
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    conlo[i] = sol.con_act_sta[k];
    if (l != u || std::isnan(l) || std::isnan(u)) {
      // A nonbasic row logical says nothing about which bound is active, so the status comes from
      // the slack column, whose bounds are those of the constraint.
      if (sol.con_act_sta[k] != LO_ACT_STA_BASIC) conlo[i] = sol.var_act_sta[s];
      // The slack has cost 0 and entry -1.0 in row k, so its reduced cost 0 - (-1.0)·y equals the
      // row dual; its bound duals therefore serve directly as those of the constraint.
      slc[i] = sol.slx[s];
      suc[i] = sol.sux[s];
      ++s;
    } else {
      // An equality has no slack, so its row dual is split by sign: y = -3 gives slc 0 and suc 3.
      slc[i] = std::fmax(sol.y[k], 0.0);
      suc[i] = std::fmax(-sol.y[k], 0.0);
    }
  }
  // After the walk s must have passed the last slack column; any other value means rows and slacks
  // were paired differently than in buildroot.
  SYSENV_ASSERT(task->sys, s == static_cast<int32_t>(sol.xx.size()));
  if (!zolmasol_isdefined(task, which))
    if (const int32_t r = zolmasol_alloc(task, which)) return r;
  int32_t status = sol.status;
  SYSENV_ASSERT(task->sys, status >= 0 && status <= 5);
  if (status < 0 || status > 5) status = 0;
  // Indexed by lo_sol_status, so the order must follow that enum. The problem status needs no
  // table because its codes are equal.
  static const int32_t solsta[6] = {ZLM_SOL_STA_UNKNOWN,      ZLM_SOL_STA_OPTIMAL,
                                    ZLM_SOL_STA_PRIM_FEAS,    ZLM_SOL_STA_DUAL_FEAS,
                                    ZLM_SOL_STA_PRIM_INFEAS_CER, ZLM_SOL_STA_DUAL_INFEAS_CER};
  zolmasol_setprosta(task, which, status);
  zolmasol_setsolsta(task, which, solsta[status]);
  // buildroot negated the objective for maximization, so the duals change sign here: a root slx of
  // 2 is stored as -2. Primal values are unaffected.
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  lo_status_to_sk(task->sys, numcon, conlo.data(), zolmasol_getskc(task, which));
  lo_status_to_sk(task->sys, numvar, sol.var_act_sta.data(), zolmasol_getskx(task, which));
  double *xx = zolmasol_getxx(task, which), *xc = zolmasol_getxc(task, which);
  double *y = zolmasol_gety(task, which), *tslc = zolmasol_getslc(task, which),
         *tsuc = zolmasol_getsuc(task, which), *slx = zolmasol_getslx(task, which),
         *sux = zolmasol_getsux(task, which);
  // Activities are accumulated over the columns below and need a zero start, since an already
  // allocated solution may hold earlier values.
  for (int32_t i = 0; i < numcon; ++i) xc[i] = 0.0;
  for (int32_t j = 0; j < numvar; ++j) {
    xx[j] = sol.xx[j];
    slx[j] = h * sol.slx[j];
    sux[j] = h * sol.sux[j];
    for (int64_t k = a.ptr[j]; k < a.ptr[j + 1]; ++k) xc[a.sub[k]] += a.val[k] * xx[j];
  }
  for (int32_t i = 0; i < numcon; ++i) {
    // Forming y from the two bound duals keeps y = slc - suc exact for equalities, slack rows and
    // free constraints alike.
    y[i] = h * (slc[i] - suc[i]);
    tslc[i] = h * slc[i];
    tsuc[i] = h * suc[i];
  }
  return ZLM_RES_OK;
}

// Returns null for an optimizer that can run, otherwise the text lo_optimize_from reports as its
// error.
const char *unavailable(int32_t optimizer)
{
  switch (optimizer) {
    case ZLM_OPTIMIZER_INTPNT:
    case ZLM_OPTIMIZER_FREE:
    case ZLM_OPTIMIZER_DUAL_SIMPLEX:
    case ZLM_OPTIMIZER_PRIMAL_SIMPLEX:
    case ZLM_OPTIMIZER_FREE_SIMPLEX: return nullptr;
    case ZLM_OPTIMIZER_CONCURRENT: return "the concurrent optimizer is not available yet";
    case ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX:
      return "the primal-dual simplex optimizer is not available yet";
    default: return "the simplex optimizer of the linear optimizer is not available yet";
  }
}

bool issimplex(int32_t optimizer)
{
  return optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX || optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX ||
         optimizer == ZLM_OPTIMIZER_FREE_SIMPLEX;
}

// The task's basic solution as engine statuses of the root LO's columns
// and row logicals (a row with a slack column carries its status there).
std::vector<uint8_t> hotstart_statuses(zlmtaskt *task, const loproblem &p,
                                       const std::vector<int32_t> &rowof)
{
  auto engine = [](int32_t sk) -> uint8_t {
    switch (sk) {
      case ZLM_SK_BAS: return SIM_BS;
      case ZLM_SK_LOW: return SIM_LL;
      case ZLM_SK_UPR: return SIM_UL;
      case ZLM_SK_FIX: return SIM_EQ;
      default: return SIM_SB;
    }
  };
  const int32_t numcon = task->numcon, numvar = task->numvar;
  // The n columns come first, then the m row logicals. Logicals start as fixed because the root
  // rows are equalities; only a basic equality constraint changes one below.
  std::vector<uint8_t> sta(static_cast<size_t>(p.n + p.m), SIM_EQ);
  const int32_t *skx = zolmasol_getskx(task, ZLM_SOL_BAS), *skc = zolmasol_getskc(task, ZLM_SOL_BAS);
  for (int32_t j = 0; j < numvar; ++j) sta[j] = engine(skx[j]);
  int32_t s = numvar;
  for (int32_t i = 0; i < numcon; ++i) {
    const int32_t k = rowof[i];
    if (k == numcon) continue;
    // Column s belongs to this constraint only if its single entry lies in row k. For an equality
    // the test fails, since the next slack, if there is one, sits in a later row, and s stays put
    // for that row.
    if (s < p.n && p.colptr[s + 1] - p.colptr[s] == 1 && p.sub[p.colptr[s]] == k &&
        p.bl[s] != p.bu[s])
      sta[s++] = engine(skc[i]);
    else if (skc[i] == ZLM_SK_BAS)
      sta[p.n + k] = SIM_BS;
  }
  return sta;
}

// Solves the root LO with the simplex engine into bas.
int32_t lo_simng_run(zlmtaskt *task, const loproblem &p, const uint8_t *start, losolt &bas)
{
  // The input borrows the arrays of p, so p must stay alive and unchanged until simtask_optimize
  // returns.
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
  simtask_settings set;
  // Only an explicit primal choice selects the primal algorithm; the free simplex choice runs the
  // dual one.
  set.algorithm = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER) == ZLM_OPTIMIZER_PRIMAL_SIMPLEX
                      ? SIM_ALG_PRIMAL
                      : SIM_ALG_DUAL;
  if (zolmatask_getint(task, ZLM_IPAR_SIM_PRECISION) == ZLM_SIM_PRECISION_EXTENDED)
    set.statetype = SIM_STATETYPE_R128;
  if (zolmatask_getint(task, ZLM_IPAR_SIM_SCALING) == ZLM_SCALING_NONE) set.scale = 0;
  const int32_t maxiter = zolmatask_getint(task, ZLM_IPAR_SIM_MAX_ITERATIONS);
  // A negative limit leaves the engine's default in place.
  if (maxiter >= 0) set.max_iter = maxiter;
  simtask_result res;
  const int32_t r = simtask_optimize(task->sys, in, set, start, res);
  if (r == SIM_RES_SPACE) return resreport_err_space(__FILE__, __LINE__, task);
  // An iteration limit or a stall is not a failure here: the point reached is still copied out,
  // and the matching termination code is returned at the end.
  if (r != SIM_RES_OK && r != SIM_RES_MAX_ITER && r != SIM_RES_STALL)
    return resreport_err_internal(__FILE__, __LINE__, task, "the simplex optimizer failed");
  bas.resize(p.m, p.n);
  // Indexed by the engine's column status, so the order must match the SIM_ codes; it undoes the
  // mapping in hotstart_statuses.
  static const int32_t act[5] = {LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_UP, LO_ACT_STA_ON_LOW,
                                 LO_ACT_STA_FIXED, LO_ACT_STA_BASIC};
  for (int32_t j = 0; j < p.n; ++j) bas.var_act_sta[j] = act[res.colsta[j]];
  for (int32_t i = 0; i < p.m; ++i)
    bas.con_act_sta[i] = res.colsta[p.n + i] == SIM_BS ? LO_ACT_STA_BASIC : LO_ACT_STA_FIXED;
  switch (res.solsta) {
    case SIM_SOLSTA_OPTIMAL: bas.status = LO_SOL_STA_OPTIMAL; break;
    case SIM_SOLSTA_PRIMAL_INFEAS_CER: bas.status = LO_SOL_STA_PRIM_INFEAS_CER; break;
    case SIM_SOLSTA_DUAL_INFEAS_CER: bas.status = LO_SOL_STA_DUAL_INFEAS_CER; break;
    default: bas.status = LO_SOL_STA_UNKNOWN;
  }
  // A certificate has meaning on one side only. For primal infeasibility the primal values keep
  // the zeros set by resize, and for dual infeasibility the duals do.
  if (res.solsta != SIM_SOLSTA_PRIMAL_INFEAS_CER) bas.xx = res.x;
  if (res.solsta != SIM_SOLSTA_DUAL_INFEAS_CER) {
    bas.y = res.y;
    for (int32_t j = 0; j < p.n; ++j) {
      // The signed reduced cost is split into two nonnegative bound duals: s = -4 gives slx 0 and
      // sux 4.
      bas.slx[j] = std::fmax(res.s[j], 0.0);
      bas.sux[j] = std::fmax(-res.s[j], 0.0);
    }
  }
  task->iinf[ZLM_IINF_SIM_DUAL_ITER] = static_cast<int32_t>(res.iter_dual);
  task->iinf[ZLM_IINF_SIM_PRIMAL_ITER] = static_cast<int32_t>(res.iter_primal);
  if (r == SIM_RES_MAX_ITER) return ZLM_RES_TRM_MAX_ITERATIONS;
  if (r == SIM_RES_STALL) return ZLM_RES_TRM_STALL;
  return ZLM_RES_OK;
}

}  // namespace

void lo_status_to_sk(sysenvt *sys, int32_t count, const int32_t *status, int32_t *sk)
{
  // Positions are the lo_act_sta values, so enum and table must change together; lo_sk_to_status
  // is the inverse.
  static const int32_t map[7] = {ZLM_SK_UNK, ZLM_SK_BAS,    ZLM_SK_LOW, ZLM_SK_UPR,
                                 ZLM_SK_FIX, ZLM_SK_SUPBAS, ZLM_SK_INF};
  for (int32_t i = 0; i < count; ++i) {
    if (status[i] < 0 || status[i] > 6)
      sysenv_fatal(sys, __FILE__, __LINE__, "i: %d status: %d\n", i, status[i]);
    sk[i] = map[status[i]];
  }
}

void lo_sk_to_status(sysenvt *sys, int32_t count, const int32_t *sk, int32_t *status)
{
  for (int32_t i = 0; i < count; ++i) {
    switch (sk[i]) {
      case ZLM_SK_UNK: status[i] = LO_ACT_STA_UNKNOWN; break;
      case ZLM_SK_BAS: status[i] = LO_ACT_STA_BASIC; break;
      case ZLM_SK_LOW: status[i] = LO_ACT_STA_ON_LOW; break;
      case ZLM_SK_UPR: status[i] = LO_ACT_STA_ON_UP; break;
      case ZLM_SK_FIX: status[i] = LO_ACT_STA_FIXED; break;
      case ZLM_SK_SUPBAS: status[i] = LO_ACT_STA_PRIMAL_INTERIOR; break;
      case ZLM_SK_INF: status[i] = LO_ACT_STA_DUAL_INTERIOR; break;
      default: sysenv_fatal(sys, __FILE__, __LINE__, "skx[%d]: %d", i, sk[i]);
    }
  }
}

int32_t lo_optimize(zlmtaskt *task) { return lo_optimize_from(task, false); }

// The hot-started simplex: the linear optimizer from the task's basic
// solution.
int32_t zolmasimng_optimize(zlmtaskt *task) { return lo_optimize_from(task, true); }

int32_t lo_optimize_from(zlmtaskt *task, bool hotstart)
{
  // Both refusals below come before any write to the task's information items or solutions, so a
  // refused call leaves earlier results in place.
  const int32_t optimizer = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  if (const char *what = unavailable(optimizer))
    return resreport_err_internal(__FILE__, __LINE__, task, what);
  // Only the linear part of a task is taken into the root LO: a task with
  // other parts is refused rather than solved without them.
  if (!zolmadat_islinear(task) || zolmadat_hasdjc(task))
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "the linear optimizer takes linear tasks only");
  // Reset before the solve so that values from an earlier run do not linger; a folding factor of
  // 1.0 goes with folding not applied.
  task->dinf[ZLM_DINF_BI_TIME] = 0.0;
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 0.0;
  task->dinf[ZLM_DINF_FOLDING_TIME] = 0.0;
  task->dinf[ZLM_DINF_FOLDING_FACTOR] = 1.0;
  task->iinf[ZLM_IINF_FOLDING_APPLIED] = 0;
  try {
    taskcolumns a;
    if (const int32_t r = readcolumns(task, a)) return r;
    const double sign = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    loproblem root;
    std::vector<int32_t> rowof;
    buildroot(task, a, sign, root, rowof);
    if (issimplex(optimizer)) {
      std::vector<uint8_t> start;
      // Only the simplex path uses hotstart; without it the engine gets a null start. The vector
      // is declared outside the call because the engine reads it through a raw pointer.
      if (hotstart) start = hotstart_statuses(task, root, rowof);
      losolt bas;
      const int32_t code = lo_simng_run(task, root, hotstart ? start.data() : nullptr, bas);
      // The interior solution goes even when the run failed, whereas the basic solution is
      // overwritten only after a usable outcome.
      zolmasol_delete(task, ZLM_SOL_ITR);
      if (code != ZLM_RES_OK && code != ZLM_RES_TRM_MAX_ITERATIONS && code != ZLM_RES_TRM_STALL)
        return code;
      if (const int32_t r = writesolution(task, a, ZLM_SOL_BAS, bas, rowof)) return r;
      return code;
    }
    losolt itr;
    int32_t code = lo_intpnt_run(task, root, itr);
    // These codes mean the run finished or stopped early, so itr may hold a point worth storing.
    const bool soft = code == ZLM_RES_OK || code == ZLM_RES_TRM_MAX_ITERATIONS ||
                      code == ZLM_RES_TRM_MAX_TIME || code == ZLM_RES_TRM_STALL ||
                      code == ZLM_RES_TRM_USER_CALLBACK;
    // No basic solution is produced: basis identification is not part of
    // this library yet, so the interior solution stands alone.
    zolmasol_delete(task, ZLM_SOL_BAS);
    // A run can stop before it has filled itr; a length other than the root's column count means
    // there is no point to write, and the interior solution is removed instead.
    if (!soft || itr.xx.size() != static_cast<size_t>(root.n)) {
      zolmasol_delete(task, ZLM_SOL_ITR);
      return code;
    }
    if (const int32_t r = writesolution(task, a, ZLM_SOL_ITR, itr, rowof)) return r;
    return code;
  } catch (const std::bad_alloc &) {
    // Catches allocation failures from any vector built in the try block; those vectors are local
    // and are released as the stack unwinds.
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}
