// Primal repair: the least weighted relaxation of the bounds of a primal
// infeasible task. The task is extended in place into the elastic problem
//
//   minimize  Σ wlc·elc + wuc·euc + wlx·elx + wux·eux
//   subject to  lc <= Ax + elc - euc <= uc,
//               lx <= x + elx,  x - eux <= ux,  e >= 0 (e = 0 for a negative weight),
//
// optimized once, and the constraint and variable bounds are widened to the
// optimal point of the elastic problem (fixed items are moved to it). The
// elastic part is then removed and the objective, its sense and constant and
// the optimizer parameter are restored; the optimal solution of the elastic
// problem stays in the task, with its elastic values set to 0. The weighted
// violation is stored in ZLM_DINF_PRIMAL_REPAIR_PENALTY_OBJ.
#include <cmath>
#include <string>
#include <vector>

#include "zolma.h"
#include "zolma/drivers/zolmafeasrep.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmadiag.h"
#include "zolma/zolmaerror.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

// In the lower and fixed cases of the repair this decides whether a move is logged, not whether it
// is made: a smaller move still changes the bound, without a message.
constexpr double kTol = 1e-8;

// A fixed item counts as having both sides, so both tests are true for it.
bool haslower(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }
bool hasupper(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_FX || bk == ZLM_BK_RA; }

// The bound key and objective coefficient of an elastic variable.
void elastic(const double *weights, int32_t k, int32_t *bk, double *c)
{
  // Null weights mean weight 1 for every item. A negative weight, and also a NaN, ends in the last
  // branch, where the elastic variable is fixed and its bound cannot be relaxed.
  if (!weights) {
    *bk = ZLM_BK_LO;
    *c = 1.0;
  } else if (weights[k] >= 0.0) {
    *bk = ZLM_BK_LO;
    *c = weights[k];
  } else {
    *bk = ZLM_BK_FX;
    *c = 0.0;
  }
}

// What repair changes and restore puts back. bkx, blx and bux serve a second purpose: repair
// widens them here, and restore then writes the widened variable bounds to the task. Constraint
// bounds are not kept, since they are changed on the task directly.
struct Saved {
  int32_t m = 0, n = 0, optimizer = 0, sense = 0;
  double cfix = 0.0;
  std::vector<double> c, blx, bux;
  std::vector<int32_t> bkx;
};

// Links column col to one row, with coef 1 to lift the row towards its lower bound or -1 to bring
// it down to its upper one. The cost is left at 0; buildelastic sets it at the end.
void putelastic(zlmtaskt *task, int32_t row, int32_t col, double coef, const double *weights,
                int32_t k)
{
  int32_t bk = 0;
  double c = 0.0;
  elastic(weights, k, &bk, &c);
  zolmaerror_check(ZLM_putaij(task, row, col, coef));
  zolmaerror_check(ZLM_putcj(task, col, 0.0));
  zolmaerror_check(ZLM_putvarbound(task, col, bk, 0.0, bk == ZLM_BK_FX ? 0.0 : 1e30));
}

// Columns are x, elc, euc, elx, eux and rows are the constraints, the lower sides of x, then its
// upper sides. With m = 2 and n = 3, elc takes columns 3-4, euc 5-6, elx 7-9 and eux 10-12, and
// the new rows are 2-4 and 5-7. repair and restore rely on the original items keeping the lowest
// indices.
void buildelastic(zlmtaskt *task, const Saved &S, const double *wlc, const double *wuc,
                  const double *wlx, const double *wux)
{
  const int32_t m = S.m, n = S.n;
  zolmaerror_check(ZLM_appendvars(task, 2 * m));
  for (int32_t i = 0; i < m; ++i) {
    putelastic(task, i, n + i, 1.0, wlc, i);
    putelastic(task, i, n + m + i, -1.0, wuc, i);
  }
  for (int32_t j = 0; j < n; ++j) zolmaerror_check(ZLM_putcj(task, j, 0.0));
  zolmaerror_check(ZLM_appendcons(task, 2 * n));
  zolmaerror_check(ZLM_appendvars(task, 2 * n));
  for (int32_t j = 0; j < n; ++j) {
    // The bounds of x move into two rows per variable, because a bound on the column itself could
    // not be relaxed by an elastic variable. A side that does not exist becomes a free row, which
    // keeps the index arithmetic uniform.
    zolmaerror_check(ZLM_putvarbound(task, j, ZLM_BK_FR, -1e30, 1e30));
    const int32_t bk = S.bkx[j];
    if (haslower(bk))
      zolmaerror_check(ZLM_putconbound(task, m + j, ZLM_BK_LO, S.blx[j], 1e30));
    else
      zolmaerror_check(ZLM_putconbound(task, m + j, ZLM_BK_FR, -1e30, 1e30));
    zolmaerror_check(ZLM_putaij(task, m + j, j, 1.0));
    putelastic(task, m + j, n + 2 * m + j, 1.0, wlx, j);
    if (hasupper(bk))
      zolmaerror_check(ZLM_putconbound(task, m + n + j, ZLM_BK_UP, -1e30, S.bux[j]));
    else
      zolmaerror_check(ZLM_putconbound(task, m + n + j, ZLM_BK_FR, -1e30, 1e30));
    zolmaerror_check(ZLM_putaij(task, m + n + j, j, 1.0));
    putelastic(task, m + n + j, 2 * n + 2 * m + j, -1.0, wux, j);
  }
  // Violation is minimized whatever the sense of the task; restore brings the saved sense back.
  zolmadat_setobjsense(task, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  zolmaerror_check(ZLM_putcfix(task, 0.0));
  for (int32_t j = 0; j < n; ++j) zolmaerror_check(ZLM_putcj(task, j, 0.0));
  // Each block names its weights, its first column and its length, matching the column order used
  // above.
  const struct {
    const double *w;
    int32_t first, count;
  } blocks[] = {{wlc, n, m}, {wuc, n + m, m}, {wlx, n + 2 * m, n}, {wux, 2 * n + 2 * m, n}};
  for (const auto &b : blocks)
    for (int32_t k = 0; k < b.count; ++k) {
      int32_t bk = 0;
      double c = 0.0;
      elastic(b.w, k, &bk, &c);
      zolmaerror_check(ZLM_putcj(task, b.first + k, c));
    }
}

std::string itemname(zlmtaskt *task, bool con, int32_t index)
{
  int32_t len = 0;
  if (con)
    ZLM_getconnamelen(task, index, &len);
  else
    ZLM_getvarnamelen(task, index, &len);
  std::vector<char> b(static_cast<size_t>(len) + 1, '\0');
  if (con)
    ZLM_getconname(task, index, len + 1, b.data());
  else
    ZLM_getvarname(task, index, len + 1, b.data());
  return b.data();
}

// Counts the rows and columns now present instead of assuming a complete elastic problem, so it
// also works when buildelastic stopped halfway. The variable bounds come from S: the original ones
// if repair ended early, the widened ones otherwise.
void restore(zlmtaskt *task, const Saved &S)
{
  int32_t m = 0, n = 0;
  ZLM_getnumcon(task, &m);
  ZLM_getnumvar(task, &n);
  std::vector<int32_t> extra;
  for (int32_t i = S.m; i < m; ++i) extra.push_back(i);
  if (!extra.empty()) ZLM_removecons(task, static_cast<int32_t>(extra.size()), extra.data());
  extra.clear();
  for (int32_t j = S.n; j < n; ++j) extra.push_back(j);
  if (!extra.empty()) ZLM_removevars(task, static_cast<int32_t>(extra.size()), extra.data());
  ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, S.optimizer);
  zolmadat_setobjsense(task, S.sense);
  ZLM_putcfix(task, S.cfix);
  for (int32_t j = 0; j < S.n; ++j) {
    ZLM_putcj(task, j, S.c[j]);
    ZLM_putvarbound(task, j, S.bkx[j], S.blx[j], S.bux[j]);
  }
}

// The solution of the elastic problem to repair with, or -1.
int32_t chosen(zlmtaskt *task)
{
  const struct {
    int32_t sol, status;
  } order[] = {{ZLM_SOL_BAS, ZLM_SOL_STA_OPTIMAL},
               {ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL},
               {ZLM_SOL_ITG, ZLM_SOL_STA_INTEGER_OPTIMAL}};
  // The first match wins, so an optimal basic solution is preferred to an interior-point one.
  for (const auto &o : order) {
    ZLMbooleant defined = 0;
    ZLM_solutiondef(task, o.sol, &defined);
    if (defined && zolmasol_getsolsta(task, o.sol) == o.status) return o.sol;
  }
  return -1;
}

// Leaves the elastic part in the task on every path; the caller must run restore afterwards. The
// widened variable bounds come back through S.
int32_t repair(zlmtaskt *task, Saved &S, const double *wlc, const double *wuc, const double *wlx,
               const double *wux)
{
  int32_t r = 0;
  try {
    buildelastic(task, S, wlc, wuc, wlx, wux);
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  }
  // The solve uses the optimizer chosen for repairs; restore resets the parameter.
  ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, [&] {
    int32_t v = 0;
    ZLM_getintparam(task, ZLM_IPAR_PRIMAL_REPAIR_OPTIMIZER, &v);
    return v;
  }());
  ZLMrescodee trm = 0;
  r = ZLM_optimizetrm(task, &trm);
  // Looked up even when the optimizer returned an error. Without an optimal solution, the repair
  // error below replaces that code.
  const int32_t sol = chosen(task);
  // An unfinished solve of the elastic problem leaves nothing that speaks
  // of the task's own.
  if (sol < 0) {
    zolmasol_deleteall(task);
    return resreport_err_repair_optimization_failed(__FILE__, __LINE__, task);
  }
  ZLM_onesolutionsummary(task, ZLM_STREAM_MSG, sol);
  // Stays -1 in the information item when no objective value could be read.
  double penalty = -1.0;
  if (r == 0) r = ZLM_getprimalobj(task, sol, &penalty);
  zolmainfo_putdinf(task, ZLM_DINF_PRIMAL_REPAIR_PENALTY_OBJ, r == 0 ? penalty : -1.0);
  int32_t total = 0;
  ZLM_getnumvar(task, &total);
  const double zero = 0.0;
  // Must precede the evaluation of the activities, so that they are Ax alone. With lc = 5, Ax = 3
  // and elc = 2 the elastic row has activity 5 and shows no violation; with elc set to 0 it gives
  // 3, the value the bound has to move to.
  for (int32_t j = S.n; j < total && r == 0; ++j) r = ZLM_putxxslice(task, sol, j, j + 1, &zero);
  int32_t m = 0;
  ZLM_getnumcon(task, &m);
  std::vector<double> a(static_cast<size_t>(m) + 1, 0.0), x(static_cast<size_t>(total) + 1, 0.0);
  if (r == 0) r = zolmasol_evalactivities(task, sol, a.data(), nullptr, 1.0, nullptr, nullptr);
  if (r == 0 && total > 0) r = ZLM_getxx(task, sol, x.data());
  // A failure up to here returns before any bound has been widened.
  if (r != 0) return r;
  logmsg_repairpenaltyobj(task, 12, penalty);
  logmsg_repairingbounds(task);
  // a and x also cover the elastic rows and columns, but only the first S.m and S.n entries are
  // used.
  return zolmafeasrep_repairbounds(task, S.m, S.n, a.data(), x.data(), S.bkx.data(), S.blx.data(),
                                   S.bux.data());
}

}  // namespace

// Constraint bounds are read from and written to the task, while variable bounds are only changed
// in blx and bux, because the columns in the task are free at this point. The first failing task
// call whose code is checked ends the repair, with earlier constraints already widened.
int32_t zolmafeasrep_repairbounds(zlmtaskt *task, int32_t m, int32_t n, const double *a,
                                  const double *x, const int32_t *bkx, double *blx, double *bux)
{
  for (int32_t i = 0; i < m; ++i) {
    int32_t k = 0;
    double l = 0.0, u = 0.0;
    if (const int32_t r = ZLM_getconbound(task, i, &k, &l, &u)) return r;
    // A fixed constraint has no side to widen, so both its bounds move to the activity, even if
    // the difference is too small to be logged.
    if (k == ZLM_BK_FX) {
      if (std::fabs(a[i] - l) > kTol)
        logmsg_repairconfx(task, itemname(task, true, i).c_str(), i, 2, l, 2, a[i] - l);
      ZLM_putconbound(task, i, ZLM_BK_FX, a[i], a[i]);
      continue;
    }
    if (k == ZLM_BK_LO || k == ZLM_BK_RA) {
      // Bounds only ever move outwards: l = 5 with activity 3 becomes 3, with activity 7 it stays
      // 5. A NaN activity keeps the bound.
      const double nl = std::isnan(a[i]) ? l : std::min(l, a[i]);
      if (l > nl) {
        if (l - kTol > nl)
          logmsg_repairconlo(task, itemname(task, true, i).c_str(), i, 2, l, 2, l - nl);
        if (const int32_t r = ZLM_putconbound(task, i, k, nl, u)) return r;
      }
    }
    // Read again because a ranged constraint may just have got a new lower bound. The write below
    // passes l back, and the old value would undo that step.
    if (const int32_t r = ZLM_getconbound(task, i, &k, &l, &u)) return r;
    if (k == ZLM_BK_UP || k == ZLM_BK_RA) {
      const double nu = std::isnan(a[i]) ? u : std::max(u, a[i]);
      if (nu > u) {
        logmsg_repairconup(task, itemname(task, true, i).c_str(), i, 2, u, 2, nu - u);
        if (const int32_t r = ZLM_putconbound(task, i, k, l, nu)) return r;
      }
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = bkx[j];
    if (k == ZLM_BK_LO || k == ZLM_BK_RA) {
      const double nl = std::isnan(x[j]) ? blx[j] : std::min(blx[j], x[j]);
      // Logged before the assignment, since the message needs the old bound and its distance to
      // the new one.
      if (blx[j] - kTol >= nl)
        logmsg_repairvarlo(task, itemname(task, false, j).c_str(), j, 2, blx[j], 2, blx[j] - nl);
      if (blx[j] > nl) blx[j] = nl;
    }
    if (k == ZLM_BK_FX) {
      if (x[j] < blx[j] - kTol || x[j] >= bux[j] + kTol)
        logmsg_repairvarfx(task, itemname(task, false, j).c_str(), j, 2, blx[j], 2, x[j] - blx[j]);
      // As with constraints, a fixed variable moves to its value in the solution whether or not
      // the move was logged.
      blx[j] = bux[j] = x[j];
    }
    if (k == ZLM_BK_UP || k == ZLM_BK_RA) {
      // Mirror of the lower side: bux = 4 with x = 6 becomes 6, with x = 1 it stays 4.
      const double nu = std::isnan(x[j]) ? bux[j] : std::max(bux[j], x[j]);
      if (nu >= bux[j] + kTol)
        logmsg_repairvarup(task, itemname(task, false, j).c_str(), j, 2, bux[j], 2, nu - bux[j]);
      if (nu > bux[j]) bux[j] = nu;
    }
  }
  return 0;
}

// Refuses tasks with quadratic objective terms, quadratic constraints or ACCs before changing
// anything. Otherwise it saves the task's data, lets repair work on the task in place and restores
// it. The end callback is also sent after a refusal or a failure.
ZLMrescodee ZLM_primalrepair(ZLMtask_t task, const ZLMrealt *wlc, const ZLMrealt *wuc,
                             const ZLMrealt *wlx, const ZLMrealt *wux)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  int64_t numacc = 0;
  ZLM_getnumacc(task, &numacc);
  int32_t r = 0;
  if (zolmadat_getnumqobjnz(task) > 0 || zolmadat_hasqcon(task) || numacc > 0)
    r = resreport_err_repair_invalid_problem(__FILE__, __LINE__, task);
  if (r == 0) r = zolmalog_logcallbackcode(task, ZLM_CALLBACK_BEGIN_PRIMAL_REPAIR);
  if (r == 0) {
    r = zolmaerror_guard(task, [&] {
      // Earlier solutions go first, so that chosen can only find results of the elastic problem.
      zolmasol_deleteall(task);
      Saved S;
      ZLM_getnumcon(task, &S.m);
      ZLM_getnumvar(task, &S.n);
      ZLM_getintparam(task, ZLM_IPAR_OPTIMIZER, &S.optimizer);
      S.sense = zolmadat_getobjsense(task);
      ZLM_getcfix(task, &S.cfix);
      S.c.assign(static_cast<size_t>(S.n) + 1, 0.0);
      S.bkx.assign(static_cast<size_t>(S.n) + 1, 0);
      S.blx.assign(static_cast<size_t>(S.n) + 1, 0.0);
      S.bux.assign(static_cast<size_t>(S.n) + 1, 0.0);
      if (S.n > 0) {
        zolmaerror_check(ZLM_getc(task, S.c.data()));
        zolmaerror_check(
            ZLM_getvarboundslice(task, 0, S.n, S.bkx.data(), S.blx.data(), S.bux.data()));
      }
      int32_t result = 0;
      // restore has to run on both ways out; otherwise the caller would be left with the elastic
      // rows and columns, a changed objective and free variables. An exception is passed on only
      // after that.
      try {
        result = repair(task, S, wlc, wuc, wlx, wux);
      } catch (...) {
        restore(task, S);
        throw;
      }
      restore(task, S);
      return result;
    });
  }
  zolmalog_logcallbackcode(task, ZLM_CALLBACK_END_PRIMAL_REPAIR);
  return r;
}
