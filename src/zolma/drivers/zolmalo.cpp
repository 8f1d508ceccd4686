// The linear optimizer's driver. It takes the task's linear problem into
// the root LO (kept rows as equalities, the task's columns, one slack
// column −1.0 per kept row whose bounds differ, the objective negated for
// maximization) held by a presolved LO object, presolves it, pushes a dual
// level when the solve form asks for one, runs the optimizer on the top
// level, maps the solutions down the chain and writes the root's solutions
// with their statuses into the task.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/ddnum.h"
#include "cpub/mialloc.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "lo/presolvedlo.h"
#include "lo/purify.h"
#include "simng/simtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/drivers/zolmafarkas.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmaray.h"
#include "zolma/drivers/zolmasimng.h"
#include "zolma/messages/resreport.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmaa.h"
#include "zolma/zolmadat.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

int32_t lo_levelsol_alloc(zlmtaskt *task, lolevelt &level, int32_t which)
{
  lolevelsol &slot = level.slot(which);
  if (slot.defined) return ZLM_RES_OK;
  const int32_t r = losol_allocvectors(task, presolvedlo_getnumcon(level.plo),
                                       presolvedlo_getnumvar(level.plo), slot.sol);
  if (r != ZLM_RES_OK) return r;
  slot.defined = true;
  return ZLM_RES_OK;
}

void lo_levelsol_free(zlmtaskt *, lolevelt &level, int32_t which)
{
  lolevelsol &slot = level.slot(which);
  slot.defined = slot.mapped = false;
  slot.sol = losolt{};
}

int32_t lo_storesolution(zlmtaskt *, lolevelt &level, int32_t which, losolt &&sol)
{
  lolevelsol &slot = level.slot(which);
  slot.sol = std::move(sol);
  slot.defined = slot.mapped = true;
  return ZLM_RES_OK;
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

void expandbound(int32_t bk, double bl, double bu, double *l, double *u)
{
  *l = bk == ZLM_BK_LO || bk == ZLM_BK_FX || bk == ZLM_BK_RA ? bl : -INF;
  *u = bk == ZLM_BK_UP || bk == ZLM_BK_RA ? bu : (bk == ZLM_BK_FX ? bl : INF);
}

// The task's columns read in place from its store, without a copy: the
// store is made column-wise once, on the first read, and is not changed
// while the reader is in use.
struct taskcolumns {
  zlmtaskt *task;
  bool viewed = false;
  const int64_t *ptrb = nullptr, *ptre = nullptr;
  const int32_t *sub = nullptr;
  const double *val = nullptr;

  explicit taskcolumns(zlmtaskt *t) : task(t) {}
  // Column j's count and entries.
  int32_t read(int32_t j, int32_t *nz, const int32_t **s, const double **v)
  {
    if (!viewed) {
      if (const int32_t r = zolmaa_getcolumnview(task, &ptrb, &ptre, &sub, &val)) return r;
      viewed = true;
    }
    if (!ptrb) {
      *nz = 0;
      *s = nullptr;
      *v = nullptr;
      return ZLM_RES_OK;
    }
    *nz = static_cast<int32_t>(ptre[j] - ptrb[j]);
    *s = sub + ptrb[j];
    *v = val + ptrb[j];
    return ZLM_RES_OK;
  }
};

// The root LO appended to a new presolved LO object: the kept rows'
// right-hand sides, the task's columns, the slack columns, the constant.
// rowof[i] is the row of kept constraint i, numcon for a free one.
int32_t buildroot(zlmtaskt *task, double sign, presolvedlo **out, std::vector<int32_t> &rowof)
{
  const int32_t numcon = task->numcon, numvar = task->numvar;
  rowof.assign(numcon, numcon);
  std::vector<double> cl(numcon), cu(numcon);
  int32_t m = 0, slacks = 0;
  for (int32_t i = 0; i < numcon; ++i) {
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &cl[i], &cu[i]);
    if (task->bkc[i] == ZLM_BK_FR) continue;
    rowof[i] = m++;
    slacks += cl[i] != cu[i];
  }
  int64_t nnz = 0;
  if (numvar > 0)
    if (const int32_t r = ZLM_getacolslicenumnz64(task, 0, numvar, &nnz)) return r;
  // Room for exactly what is appended: the task's columns and entries and
  // one column and entry per slack. A larger reserve would take pages that
  // the reading left behind and keep them until the presolve's matrix
  // takes the columns over.
  presolvedlo *plo = presolvedlo_create(task->sys, task->bufa, task->bufb, task->math, m,
                                        numvar + slacks, nnz + slacks);
  *out = plo;
  if (!plo) return resreport_err_space(__FILE__, __LINE__, task);
  int32_t r = 0;
  for (int32_t i = 0; i < numcon && r == 0; ++i)
    if (rowof[i] < numcon) r = presolvedlo_appendrhs(plo, cl[i] == cu[i] ? cl[i] : 0.0);
  taskcolumns cols(task);
  std::vector<int32_t> keptsub;
  std::vector<double> keptval;
  for (int32_t j = 0; j < numvar && r == 0; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (const int32_t rr = cols.read(j, &cnt, &sub, &val)) return rr;
    // The column's kept entries, renumbered.
    keptsub.resize(static_cast<size_t>(cnt) + 1);
    keptval.resize(static_cast<size_t>(cnt) + 1);
    int32_t nz = 0;
    for (int32_t k = 0; k < cnt; ++k) {
      if (rowof[sub[k]] == numcon) continue;
      keptsub[nz] = rowof[sub[k]];
      keptval[nz++] = val[k];
    }
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    r = presolvedlo_appendcol(plo, sign * task->c[j], nz, keptsub.data(), keptval.data(), l, u);
  }
  const double minus1 = -1.0;
  for (int32_t i = 0; i < numcon && r == 0; ++i) {
    if (rowof[i] == numcon || cl[i] == cu[i]) continue;
    r = presolvedlo_appendcol(plo, 0.0, 1, &rowof[i], &minus1, cl[i], cu[i]);
  }
  if (r == 0) r = presolvedlo_putcfix(plo, sign * task->cfix);
  return r ? resreport_err_space(__FILE__, __LINE__, task) : ZLM_RES_OK;
}

// The largest primal and dual residuals and the relative gap of an optimal
// solution written into the task, recomputed from the task's data. An
// interior-point run judges its iterate on its own scaled problem form;
// after the mapping back through the dual and the presolve the solution is
// judged again, so that only a solution meeting the tolerances on the
// task's problem keeps its optimal status. The residuals are taken
// relative to the size of the data as a whole, as the optimizers' own
// tests take them: the primal ones to 1 + the largest finite bound, the
// dual ones to 1 + the largest cost. Beside them, each item's residual
// relative to its own data (its bounds, its cost) catches a solution
// spoilt on its way back to the task on a row or column whose data is
// small beside the rest.
struct residuals {
  double primal = 0.0, dual = 0.0, gap = 0.0, pobj = 0.0;
  // The gap with no allowance for rounding, relative as gap.
  double rawgap = 0.0;
  double item = 0.0;
  // A basic solution's largest distance of a nonbasic row or column inside
  // its bounds from the bound its status names, relative to 1 + that bound:
  // the point is its basis's only if its activities sit where the statuses
  // put them.
  double atbound = 0.0;
  // The same distance beyond the bound, which the primal measures judge
  // on the scale of all bounds.
  double beyond = 0.0;
  // A basic solution's largest distance of a nonbasic fixed row or column
  // from its value, relative to 1 + that value.
  double fixedoff = 0.0;
  // A basic solution's largest distance of a basic row or column beyond
  // one of its bounds, relative to 1 + that bound, the row activities
  // summed in long double.
  double basicbeyond = 0.0;
  // The largest wrong sign of a row's dual times the largest magnitude of
  // the row's entries, relative to 1 + the largest cost: the row's dual
  // infeasibility as its columns see it, whose moves change the row's
  // activity by that much per unit.
  double rowdual = 0.0;
  // A certificate that passed its checks on the task and was written with
  // its status.
  bool certificate = false;
};

// The gap a solution rounded to double may keep, in units of the double
// epsilon times the sum of the objectives' terms' magnitudes: each term
// has one factor from the solution, within half an epsilon of its exact
// value, so the rounding alone leaves at most half of this.
constexpr double OBJ_ROUNDING_EPS = 1.0;

// The residuals gathered from the values as written into the task: the
// dual side of every row first, then each column once its values are
// written (with its entries, read in the same pass as the activities),
// then the primal side of every row once the activities are complete. The
// objectives add up rows before columns, each in index order, in
// double-double: a dual objective of 20 may be formed from products of
// 3.5e12, which a sum in double leaves 5e-4 off. Their terms' magnitudes
// are summed beside them, for the margin the rounding of the solution's
// values to double leaves in the gap.
struct residualsum {
  double h;
  residuals r;
  double pviol = 0.0, dviol = 0.0, bmax = 0.0, cmax = 0.0;
  // Per row: the wrong sign of its dual and the largest magnitude of its
  // entries.
  std::vector<double> rowviol, rowamax;
  ddnum pobj, dobj;
  double objterms = 0.0;

  explicit residualsum(const zlmtaskt *task)
      : h(task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0),
        pobj{task->cfix, 0.0},
        dobj{task->cfix, 0.0}
  {}
  // sum += a*b, the product taken exactly.
  void addterm(ddnum &sum, double a, double b)
  {
    const ddnum p = {a, 0.0}, q = {b, 0.0};
    ddnum_fma(&sum, &p, &q, &sum);
    objterms += std::fabs(a * b);
  }
  static double size(double l, double u)
  {
    return std::fmax(std::isfinite(l) ? std::fabs(l) : 0.0, std::isfinite(u) ? std::fabs(u) : 0.0);
  }
  void primalside(double l, double u, double x)
  {
    pviol = std::fmax(pviol, std::fmax(l - x, x - u));
    r.item = std::fmax(r.item, std::fmax(l - x, x - u) / (1.0 + size(l, u)));
  }
  // Returns the item's dual violation.
  double dualside(double l, double u, double sl, double su)
  {
    bmax = std::fmax(bmax, size(l, u));
    // Duals in the minimization form: nonnegative, zero on a missing bound.
    const double dl = h * sl, du = h * su;
    double v = std::fmax(-dl, -du);
    if (std::isfinite(l))
      addterm(dobj, sl, l);
    else
      v = std::fmax(v, std::fabs(dl));
    if (std::isfinite(u))
      addterm(dobj, -su, u);
    else
      v = std::fmax(v, std::fabs(du));
    dviol = std::fmax(dviol, v);
    return v;
  }
  void row(double l, double u, double sl, double su)
  {
    rowviol.push_back(dualside(l, u, sl, su));
    rowamax.push_back(0.0);
  }
  void column(const zlmtaskt *task, int32_t j, double x, double sl, double su, const double *y,
              int32_t cnt, const int32_t *sub, const double *val)
  {
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    primalside(l, u, x);
    dualside(l, u, sl, su);
    double d = task->c[j] - sl + su;
    for (int32_t k = 0; k < cnt; ++k) {
      d -= val[k] * y[sub[k]];
      rowamax[sub[k]] = std::fmax(rowamax[sub[k]], std::fabs(val[k]));
    }
    dviol = std::fmax(dviol, std::fabs(d));
    r.item = std::fmax(r.item, std::fabs(d) / (1.0 + std::fabs(task->c[j])));
    cmax = std::fmax(cmax, std::fabs(task->c[j]));
    addterm(pobj, task->c[j], x);
  }
  residuals result()
  {
    r.primal = pviol / (1.0 + bmax);
    r.dual = dviol / (1.0 + cmax);
    for (size_t i = 0; i < rowviol.size(); ++i)
      r.rowdual = std::fmax(r.rowdual, rowviol[i] * rowamax[i] / (1.0 + cmax));
    // Only the gap beyond what the rounding of the solution can leave
    // counts.
    ddnum diff;
    ddnum_sub(&diff, &pobj, &dobj);
    const double margin = OBJ_ROUNDING_EPS * std::numeric_limits<double>::epsilon() * objterms;
    // (A sum gone infinite keeps its leading part: its trailing one is NaN.)
    r.pobj = std::isfinite(pobj.hi) ? pobj.hi + pobj.lo : pobj.hi;
    double gap = std::isfinite(diff.hi) ? std::fabs(diff.hi + diff.lo) : std::fabs(diff.hi);
    // A NaN stays, and so does any gap beside an infinite term.
    r.rawgap = gap / std::fmax(1.0, std::fabs(r.pobj));
    if (std::isfinite(margin)) gap = gap <= margin ? 0.0 : gap - margin;
    r.gap = gap / std::fmax(1.0, std::fabs(r.pobj));
    return r;
  }
};

// How far x lies from the bound the nonbasic status names, relative to 1 +
// that bound: positive inside its bounds, negative beyond them; 0 for a
// basic, interior or fixed status and for a bound the item lacks
// (lo_boundstatus has already moved such a status). A NaN value stays NaN.
double boundoffset(int32_t status, double l, double u, double x)
{
  if (status == LO_ACT_STA_ON_LOW && std::isfinite(l)) return (x - l) / (1.0 + std::fabs(l));
  if (status == LO_ACT_STA_ON_UP && std::isfinite(u)) return (u - x) / (1.0 + std::fabs(u));
  return 0.0;
}

// Adds a nonbasic item to the check of a basic solution. A miss inside the
// bounds counts in atbound, where a NaN value misses; a miss beyond them is
// a violation, which the primal measures judge (a primal simplex left
// columns of bounded greenbea 1.6e-7 of their bound beyond it, within its
// tolerance), and it counts in beyond.
void boundmiss(residuals *check, int32_t status, double l, double u, double x)
{
  const double d = boundoffset(status, l, u, x);
  check->atbound = std::fmax(check->atbound, std::isnan(d) ? INF : d);
  check->beyond = std::fmax(check->beyond, -d);
  if (status == LO_ACT_STA_FIXED && std::isfinite(l) && l == u) {
    const double f = std::fabs(x - l) / (1.0 + std::fabs(l));
    check->fixedoff = std::fmax(check->fixedoff, std::isnan(f) ? INF : f);
  }
}

// Adds a basic item to the check of a basic solution: its distance beyond
// either bound, relative to 1 + that bound, counts in basicbeyond; a NaN
// value counts as infinitely far.
void basicmiss(residuals *check, double l, double u, long double x)
{
  const double below = std::isfinite(l) ? static_cast<double>(l - x) / (1.0 + std::fabs(l)) : 0.0;
  const double above = std::isfinite(u) ? static_cast<double>(x - u) / (1.0 + std::fabs(u)) : 0.0;
  const double d = std::isnan(below) || std::isnan(above) ? INF : std::fmax(below, above);
  check->basicbeyond = std::fmax(check->basicbeyond, d);
}

// Writes a solution of the root LO (rows of the appended problem, columns
// the task's variables then the slack columns) into the task's solution
// `which`: statuses, values, the constraint activities and the duals
// scaled by the objective sense. With check, the residuals of the solution
// as written are measured in the same pass over the task's columns.
int32_t writesolution(zlmtaskt *task, int32_t which, const losolt &sol,
                      const std::vector<int32_t> &rowof, residuals *check)
{
  const int32_t numcon = task->numcon, numvar = task->numvar;
  std::vector<int32_t> conlo(numcon, LO_ACT_STA_BASIC);
  std::vector<double> slc(numcon, 0.0), suc(numcon, 0.0);
  int32_t s = numvar;
  for (int32_t i = 0; i < numcon; ++i) {
    const int32_t k = rowof[i];
    if (k == numcon) continue;
    double l, u;
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    conlo[i] = sol.con_act_sta[k];
    if (l != u || std::isnan(l) || std::isnan(u)) {
      if (sol.con_act_sta[k] != LO_ACT_STA_BASIC)
        conlo[i] = lo_boundstatus(l, u, sol.var_act_sta[s], sol.xx[s]);
      slc[i] = sol.slx[s];
      suc[i] = sol.sux[s];
      // A certificate keeps its row's multiplier y, and the residual of
      // the slack column goes into the row's duals: on the side it asks for
      // when that bound is finite, else off the other side's dual while it
      // stays nonnegative. Taken as slc − suc instead, the slack's residual
      // (4e-15 beside a dual of 1e-3) enters every column of the row times
      // its entry (2e-6 beside an entry of 6e8 and b'y = 1.2). So does an
      // interior solution's, whose y the optimizer judged: a bound dual of
      // 1.6e-10 beside y = -2.8e-12 on a row with only a lower bound, each
      // within its tolerance, gave the free column of entry 1389 in that row
      // a reduced cost of -2.2e-7 on the task, 4e-9 with y. There the other
      // side's dual gives what it has, down to zero, and it does so first:
      // bound duals of 8e14 on a ranged row at its lower bound left the
      // slack a residual of -0.25, their rounding, and put on the upper
      // bound's dual it moved the dual objective by 0.5. (A basic
      // solution's duals are its basis's: a basic row keeps none.)
      const bool certificate = sol.status == LO_SOL_STA_PRIM_INFEAS_CER;
      const bool interior =
          which == ZLM_SOL_ITR && !certificate && sol.status != LO_SOL_STA_DUAL_INFEAS_CER;
      if ((certificate || interior) && std::isfinite(sol.y[k])) {
        const double d = sol.y[k] - (slc[i] - suc[i]);
        if (interior) {
          const dualshare t = sharedual(d, slc[i], suc[i], l, u);
          slc[i] += t.dl;
          suc[i] += t.du;
        } else if (d > 0.0) {
          if (std::isfinite(l))
            slc[i] += d;
          else if (suc[i] >= d)
            suc[i] = std::fmax(suc[i] - d, 0.0);
        } else if (d < 0.0) {
          if (std::isfinite(u))
            suc[i] -= d;
          else if (slc[i] >= -d)
            slc[i] = std::fmax(slc[i] + d, 0.0);
        }
      }
      ++s;
    } else {
      if (std::isnan(sol.y[k])) sysenv_fatal(task->sys, __FILE__, __LINE__, "%d %e", k, sol.y[k]);
      slc[i] = std::fmax(sol.y[k], 0.0);
      suc[i] = std::fmax(-sol.y[k], 0.0);
    }
  }
  SYSENV_ASSERT(task->sys, s == static_cast<int32_t>(sol.xx.size()));
  if (!zolmasol_isdefined(task, which))
    if (const int32_t r = zolmasol_alloc(task, which)) return r;
  int32_t status = sol.status;
  SYSENV_ASSERT(task->sys, status >= 0 && status <= 5);
  if (status < 0 || status > 5) status = 0;
  zolmasol_setprosta(task, which, status);
  zolmasol_setsolsta(task, which, lo_lo_to_solsta(status));
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  lo_status_to_sk(task->sys, numcon, conlo.data(), zolmasol_getskc(task, which));
  // A run stopped early may name bounds of its own view only (scaled
  // boxes, bounds presolve implied): the task's bounds decide the keys.
  std::vector<int32_t> varlo(sol.var_act_sta.begin(), sol.var_act_sta.begin() + numvar);
  for (int32_t j = 0; j < numvar; ++j) {
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    if (varlo[j] != LO_ACT_STA_BASIC) varlo[j] = lo_boundstatus(l, u, varlo[j], sol.xx[j]);
  }
  lo_status_to_sk(task->sys, numvar, varlo.data(), zolmasol_getskx(task, which));
  double *xx = zolmasol_getxx(task, which), *xc = zolmasol_getxc(task, which);
  double *y = zolmasol_gety(task, which), *tslc = zolmasol_getslc(task, which),
         *tsuc = zolmasol_getsuc(task, which), *slx = zolmasol_getslx(task, which),
         *sux = zolmasol_getsux(task, which);
  for (int32_t i = 0; i < numcon; ++i) {
    xc[i] = 0.0;
    y[i] = h * (slc[i] - suc[i]);
    tslc[i] = h * slc[i];
    tsuc[i] = h * suc[i];
  }
  residualsum sum(task);
  // A basic solution's row activities again in long double, for the
  // distance of its basic rows beyond their bounds.
  const bool basic = check && which == ZLM_SOL_BAS;
  std::vector<long double> act(basic ? numcon : 0, 0.0L);
  if (check)
    for (int32_t i = 0; i < numcon; ++i) {
      double l, u;
      expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
      sum.row(l, u, tslc[i], tsuc[i]);
    }
  taskcolumns cols(task);
  for (int32_t j = 0; j < numvar; ++j) {
    xx[j] = sol.xx[j];
    slx[j] = h * sol.slx[j];
    sux[j] = h * sol.sux[j];
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (const int32_t r = cols.read(j, &cnt, &sub, &val)) return r;
    for (int32_t k = 0; k < cnt; ++k) xc[sub[k]] += val[k] * xx[j];
    if (basic)
      for (int32_t k = 0; k < cnt; ++k)
        act[sub[k]] += static_cast<long double>(val[k]) * static_cast<long double>(xx[j]);
    if (check) sum.column(task, j, xx[j], slx[j], sux[j], y, cnt, sub, val);
  }
  if (check) {
    for (int32_t i = 0; i < numcon; ++i) {
      double l, u;
      expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
      sum.primalside(l, u, xc[i]);
    }
    *check = sum.result();
    if (basic) {
      for (int32_t i = 0; i < numcon; ++i) {
        double l, u;
        expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
        boundmiss(check, conlo[i], l, u, xc[i]);
        if (conlo[i] == LO_ACT_STA_BASIC) basicmiss(check, l, u, act[i]);
      }
      for (int32_t j = 0; j < numvar; ++j) {
        double l, u;
        expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
        boundmiss(check, varlo[j], l, u, xx[j]);
        if (varlo[j] == LO_ACT_STA_BASIC) basicmiss(check, l, u, xx[j]);
      }
    }
  }
  return ZLM_RES_OK;
}

// Whether the statuses form a basis: as many basic entries as rows, no
// unknown status, and a primal interior column only where interiorok(j)
// allows one.
template <class Interior>
bool basiswith(const losolt &s, Interior interiorok)
{
  int64_t basic = 0;
  for (int32_t t : s.con_act_sta) basic += t == LO_ACT_STA_BASIC;
  const auto n = static_cast<int32_t>(s.var_act_sta.size());
  for (int32_t j = 0; j < n; ++j) {
    const int32_t t = s.var_act_sta[j];
    basic += t == LO_ACT_STA_BASIC;
    if (t == LO_ACT_STA_UNKNOWN) return false;
    if (t == LO_ACT_STA_PRIMAL_INTERIOR && !interiorok(j)) return false;
  }
  return basic == static_cast<int64_t>(s.con_act_sta.size());
}

// The largest value of a free column nonbasic at zero.
constexpr double FREE_AT_ZERO = 1e-9;

// A basis of the task's problem that leaves free columns nonbasic at zero
// (the simplex never prices in a free column whose reduced cost stays
// zero): with the right number of basic entries such a column is
// superbasic and the solution is still a basic one. The slack columns
// after the task's columns belong to rows with a bound, so none of them is
// free. A row holds one basic entry at most among its own (its logical,
// its slack column, a column whose only entry lies in it): they are one
// direction of the basis matrix, which is then singular (the undo of a
// merge of duplicate rows that left a row's logical basic beside its
// column slack wrote 10 basic entries for 11 rows, another a basic column
// singleton beside its row's basic logical).
bool taskbasis(zlmtaskt *task, const losolt &s, const std::vector<int32_t> &rowof)
{
  const bool counted = basiswith(s, [&](int32_t j) {
    return j < task->numvar && task->bkx[j] == ZLM_BK_FR && std::fabs(s.xx[j]) <= FREE_AT_ZERO;
  });
  if (!counted) return false;
  const int32_t m = task->numcon, n = static_cast<int32_t>(s.var_act_sta.size());
  std::vector<uint8_t> rowbasic(static_cast<size_t>(m), 1);
  int32_t t = task->numvar;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = rowof[i];
    if (k == m) continue;
    const bool logical = s.con_act_sta[k] == LO_ACT_STA_BASIC;
    rowbasic[i] = logical;
    double l, u;
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    if (l == u && !std::isnan(l)) continue;
    if (t >= n) return false;
    const bool slack = s.var_act_sta[t++] == LO_ACT_STA_BASIC;
    if (logical && slack) return false;
    rowbasic[i] = logical || slack;
  }
  taskcolumns cols(task);
  for (int32_t j = 0; j < task->numvar; ++j) {
    if (s.var_act_sta[j] != LO_ACT_STA_BASIC) continue;
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (cols.read(j, &cnt, &sub, &val) != ZLM_RES_OK) return false;
    int32_t row = -1, entries = 0;
    for (int32_t q = 0; q < cnt; ++q)
      if (val[q] != 0.0) {
        row = sub[q];
        ++entries;
      }
    if (entries == 1 && rowbasic[row]) return false;
  }
  return true;
}

// The check of an optimal solution on the task (LO_SUSPECT_FACTOR, in
// zolmalo.h) judges a tolerance below TOLERANCE_FLOOR at the floor, as no
// solution in double precision can be checked more tightly on the task's
// data.
constexpr double SUSPECT_FACTOR = LO_SUSPECT_FACTOR;
constexpr double TOLERANCE_FLOOR = 1e-12;
// An item's own residual beyond this is suspect whatever the tolerances.
constexpr double SUSPECT_ITEM_RESIDUAL = 1e-2;

struct allowance {
  double primal, dual, gap;
  double item = SUSPECT_ITEM_RESIDUAL;
};

}  // namespace

double lo_basis_item_tolerance(zlmtaskt *task)
{
  return std::fmin(std::fmax(zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X), TOLERANCE_FLOOR),
                   std::fmax(zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_PFEAS), TOLERANCE_FLOOR));
}

namespace {

allowance slotallowance(zlmtaskt *task, int32_t basic)
{
  auto bound = [&](int32_t param) {
    return SUSPECT_FACTOR * std::fmax(zolmatask_getdou(task, param), TOLERANCE_FLOOR);
  };
  // A basic solution is complementary by its statuses: its gap comes from
  // its residuals alone, each weighed by the value it multiplies. A row of
  // entries near 1e-6 that no point meets within 1.2e-7 has a residual
  // well inside the feasibility allowance, yet a dual of 6400 from
  // postsolve turns it into a gap of 4.7e-6 of the objective. The gap is
  // held to the basis tolerances themselves, as a hot start's optimum is.
  if (basic) {
    const double x = bound(ZLM_DPAR_BASIS_TOL_X), s = bound(ZLM_DPAR_BASIS_TOL_S);
    return {x, s, std::fmax(x, s) / SUSPECT_FACTOR};
  }
  return {bound(ZLM_DPAR_INTPNT_TOL_PFEAS), bound(ZLM_DPAR_INTPNT_TOL_DFEAS),
          bound(ZLM_DPAR_INTPNT_TOL_REL_GAP)};
}

// The allowance of a solution the presolve settled alone: no optimizer's
// scaled tests stood between it and the task's data, and the presolve
// moves a bound only within its perturbation tolerance in that bound's own
// units, so it is held to the tolerances themselves, each row and column
// too. A presolve that moved the bounds of a column taken from a row of
// entries near 500 by 1e-7 missed that row by 5e-5, a residual of 2.6e-6
// against its side of 18, within the room an optimizer's solution has.
allowance settledallowance(zlmtaskt *task, int32_t basic)
{
  allowance most = slotallowance(task, basic);
  most.primal /= SUSPECT_FACTOR;
  most.dual /= SUSPECT_FACTOR;
  most.item = most.primal;
  return most;
}

// What a basis the optimizer left without a status is allowed on the task
// (judgedbasis).
allowance basisallowance(zlmtaskt *task)
{
  const allowance most = slotallowance(task, 1);
  return {most.primal / SUSPECT_FACTOR, most.dual / SUSPECT_FACTOR, most.gap,
          lo_basis_item_tolerance(task)};
}

// The largest distance from its value that a basic optimum may leave a
// nonbasic fixed item, relative to 1 + that value: the primal allowance of
// a basic optimum, on the item's own scale. Such a miss is a violation,
// which a simplex leaves within its tolerance on its scaled view (bounded
// greenbea's fixed rows 2.6e-7 off their values); beyond the allowance
// the point is not its basis's. A near-singular basis of parallel free
// columns, basic at 5.4e15 and 4.4e15, left two fixed rows of values 1.6e4
// and 4.8e4 0.8 off them, within the rounding of their terms and of the
// primal allowance on the bounds' scale of 1.6e13, and the basic objective
// 9e-4 below the optimum.
double fixedallowance(zlmtaskt *task) { return slotallowance(task, 1).primal; }

// Whether a basic solution with the residuals res is not its basis's
// point: a nonbasic item inside its bounds off the bound its status names
// by more than the basis tolerance (SUSPECT_FACTOR times it) on its own
// scale, or a fixed one off its value beyond fixedallowance.
bool offbasis(zlmtaskt *task, const residuals &res)
{
  return !(res.atbound <= SUSPECT_FACTOR * lo_basis_item_tolerance(task)) ||
         !(res.fixedoff <= fixedallowance(task));
}

// Whether a basis the optimizer left without a status, with the residuals
// res as the task holds it, is optimal: within the basis tolerances
// themselves, not the room a solution the optimizer called optimal has for
// what its scaling saw through, and each item within the tightest
// feasibility tolerance the task asks of its linear optimizers (the
// interior point's), relative to its own data. The simplex judges its
// basis in its scaled units, where a row of entries 3 and 4.9e-5 on the
// column that two rows fix (consistently to 3e-10) was missed by 4.6e-8,
// and the task's row by 3.4e-10: the run ended without a status, with and
// without presolve. A point of an infeasible problem that overshoots a
// column's box [0, 3] by 4.6e-7 meets the tolerances measured against the
// largest bound, 2.4e9, but not that column's own.
bool judgedbasis(zlmtaskt *task, const residuals &res)
{
  const allowance most = basisallowance(task);
  // NaN residuals fail.
  return res.primal <= most.primal && res.dual <= most.dual && res.gap <= most.gap &&
         res.item <= most.item && res.atbound <= most.item;
}

// Logs why a solution is refused its status: each measure on the task's
// data beside what it was allowed.
void logrefusal(zlmtaskt *task, const char *what, const residuals &res, const allowance &most)
{
  ZLM_echotask(task, ZLM_STREAM_LOG,
               "%s: primal %.2e of %.2e allowed, dual %.2e of %.2e, gap %.2e of %.2e, item "
               "%.2e of %.2e.\n",
               what, res.primal, most.primal, res.dual, most.dual, res.gap, most.gap, res.item,
               most.item);
}

void releasescratch(zlmtaskt *task);

// A residual of a certificate on a side without a finite bound is taken
// for rounding while it stays within this fraction of the products it is
// formed from.
constexpr double ROUNDING_RESIDUAL = 1e-9;

// Whether the ray d of the task's columns lowers the objective beyond what
// rounding and its residuals can make of its slope (raydescends of
// zolmaray.h on the task's data, the costs in minimization form).
bool raydescends(zlmtaskt *task, const std::vector<double> &d, double tol)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> c(task->c, task->c + n);
  for (double &cj : c) cj *= h;
  taskcolumns cols(task);
  const auto column = [&](int32_t j, int32_t *cnt, const int32_t **sub, const double **val) {
    return cols.read(j, cnt, sub, val) == ZLM_RES_OK;
  };
  const auto rowbounds = [task](int32_t i, double *l, double *u) {
    expandbound(task->bkc[i], task->blc[i], task->buc[i], l, u);
  };
  const auto colbounds = [task](int32_t j, double *l, double *u) {
    expandbound(task->bkx[j], task->blx[j], task->bux[j], l, u);
  };
  return ::raydescends(m, n, c.data(), rowbounds, colbounds, column, d.data(), tol);
}

// Takes the ray d of the task's columns into their recession cones: no
// move towards a finite bound, so none at all along a column with two.
// An interior-point ray moves such columns by the residuals of their
// bound rows, which the scaling and the reductions undone can magnify
// far outside the bounds (3e-6 out of [-5000, -3000] beside a ray of
// norm 27); the rows meet what is cut off times their entries.
void projectray(zlmtaskt *task, std::vector<double> &d)
{
  for (int32_t j = 0; j < task->numvar; ++j) {
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    if ((std::isfinite(l) && d[j] < 0.0) || (std::isfinite(u) && d[j] > 0.0)) d[j] = 0.0;
  }
}

// Whether the certificate of primal infeasibility the task holds in its
// solution which proves infeasibility on the task's own data (farkasmeasure,
// rounding ROUNDING_RESIDUAL, its objective clearing tol times its terms).
bool farkasholds(zlmtaskt *task, int32_t which, double tol)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double *y = zolmasol_gety(task, which), *slc = zolmasol_getslc(task, which),
               *suc = zolmasol_getsuc(task, which), *slx = zolmasol_getslx(task, which),
               *sux = zolmasol_getsux(task, which);
  farkasmeasure f(ROUNDING_RESIDUAL);
  for (int32_t i = 0; i < m; ++i) {
    double l, u;
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    f.item(l, u, h * slc[i], h * suc[i], h * y[i], std::fabs(y[i]));
  }
  taskcolumns cols(task);
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (cols.read(j, &cnt, &sub, &val) != ZLM_RES_OK) return false;
    double aty = 0.0, scale = 0.0;
    for (int32_t k = 0; k < cnt; ++k) {
      aty += val[k] * h * y[sub[k]];
      scale += std::fabs(val[k] * y[sub[k]]);
    }
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    f.item(l, u, h * slx[j], h * sux[j], -aty, scale);
  }
  return f.holds(tol);
}

// Writes into the certificate of primal infeasibility the task holds in its
// solution which the residuals farkasholds charged to the items' own bounds
// (farkasmeasure::absorb), so that the duals handed out satisfy their
// equations; y stays, the bound duals of the rows and columns take them up.
void farkasmend(zlmtaskt *task, int32_t which)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double *y = zolmasol_gety(task, which);
  double *slc = zolmasol_getslc(task, which), *suc = zolmasol_getsuc(task, which),
         *slx = zolmasol_getslx(task, which), *sux = zolmasol_getsux(task, which);
  const auto mend = [h](double l, double u, double z, double *sl, double *su) {
    double a = h * *sl, b = h * *su;
    farkasmeasure::absorb(l, u, z, &a, &b);
    *sl = h * a;
    *su = h * b;
  };
  for (int32_t i = 0; i < m; ++i) {
    double l, u;
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    mend(l, u, h * y[i], &slc[i], &suc[i]);
  }
  taskcolumns cols(task);
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (cols.read(j, &cnt, &sub, &val) != ZLM_RES_OK) return;
    double aty = 0.0;
    for (int32_t k = 0; k < cnt; ++k) aty += val[k] * h * y[sub[k]];
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    mend(l, u, -aty, &slx[j], &sux[j]);
  }
}

// Whether the ray d of the task's columns meets the interior point's own
// test of a ray on the task's data: the largest amount by which its rows'
// activities and its columns leave their recession cones within tol times
// its objective −c'd in the minimization form. The optimizer measures the
// problem it is handed, and the postsolve and the chains of parallel
// columns can magnify a ray's residual far beyond that test.
bool raywithin(zlmtaskt *task, const std::vector<double> &d, double tol)
{
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  double most = 0.0, obj = 0.0;
  const auto take = [&most](double r) {
    if (!(r <= most)) most = r;
  };
  taskcolumns cols(task);
  std::vector<double> ad(m, 0.0);
  double l, u;
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (cols.read(j, &cnt, &sub, &val) != ZLM_RES_OK) return false;
    for (int32_t k = 0; k < cnt; ++k) ad[sub[k]] += val[k] * d[j];
    obj -= h * task->c[j] * d[j];
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    if (std::isfinite(l)) take(-d[j]);
    if (std::isfinite(u)) take(d[j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    if (std::isfinite(l)) take(-ad[i]);
    if (std::isfinite(u)) take(ad[i]);
  }
  // NaN fails.
  return most <= tol * obj;
}

// Whether the certificate of primal infeasibility the task holds in its
// solution which meets the interior point's own test on the task's data:
// the largest residual of a column (Aᵀy + slx − sux, y = slc − suc for a
// row) beyond the rounding its sum can carry — its terms' count times the
// unit roundoff times the sum of their sizes — within tol times its
// objective over the finite bounds (and its rounding), in the minimization
// form. Duals of 1e8 on entries of 5e7 leave residuals that no
// floating-point sum brings under tol·b'y; beyond their rounding a residual
// is the certificate's.
bool farkaswithin(zlmtaskt *task, int32_t which, double tol)
{
  constexpr double unit = std::numeric_limits<double>::epsilon() / 2;
  const int32_t m = task->numcon, n = task->numvar;
  const double h = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const double *y = zolmasol_gety(task, which), *slc = zolmasol_getslc(task, which),
               *suc = zolmasol_getsuc(task, which), *slx = zolmasol_getslx(task, which),
               *sux = zolmasol_getsux(task, which);
  double most = 0.0, obj = 0.0, terms = 0.0;
  const auto take = [&most](double excess) {
    if (!(excess <= most)) most = excess;
  };
  const auto side = [&obj, &terms, h](double l, double u, double sl, double su) {
    if (std::isfinite(l)) {
      obj += l * h * sl;
      terms += std::fabs(l * sl);
    }
    if (std::isfinite(u)) {
      obj -= u * h * su;
      terms += std::fabs(u * su);
    }
  };
  double l, u;
  for (int32_t i = 0; i < m; ++i) {
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    side(l, u, slc[i], suc[i]);
    take(std::fabs(y[i] - (slc[i] - suc[i])) -
         3.0 * unit * (std::fabs(slc[i]) + std::fabs(suc[i])));
  }
  taskcolumns cols(task);
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (cols.read(j, &cnt, &sub, &val) != ZLM_RES_OK) return false;
    double aty = 0.0, size = std::fabs(slx[j]) + std::fabs(sux[j]);
    for (int32_t k = 0; k < cnt; ++k) {
      aty += val[k] * y[sub[k]];
      size += std::fabs(val[k] * y[sub[k]]);
    }
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    side(l, u, slx[j], sux[j]);
    take(std::fabs(aty + slx[j] - sux[j]) - (cnt + 3.0) * unit * size);
  }
  // The objective's own rounding widens the bound as the optimizer's test
  // does: its terms' count times the unit roundoff times their sizes.
  const double e = (static_cast<double>(m) + n) * unit;
  // NaN fails.
  return most <= tol * (obj + e / (1.0 - e) * terms);
}

// Whether the task holds solution which with a status that decides the
// problem (anything but unknown).
bool decided(zlmtaskt *task, int32_t which)
{
  return zolmasol_isdefined(task, which) && zolmasol_getsolsta(task, which) != ZLM_SOL_STA_UNKNOWN;
}

// Postsolves level 0's slot into the root LO and writes it into the task;
// the last slot postsolved takes the root's presolved object with it.
// suspect is set when an optimal solution fails its check on the task's
// problem. *figures receives the residuals of a solution written as
// optimal, a primal objective of NaN otherwise, and whether a certificate
// was written with its status. badray is set when a dual
// infeasibility certificate mapped back does not improve the task's
// objective beyond rounding (raydescends with ZLM_DPAR_INTPNT_TOL_INFEAS). Such a ray
// certifies nothing (a reduction that merged columns whose costs agree only
// to its tolerance can turn the sign of a long ray's objective, or leave it
// at -9e-12 beside a norm of 8e4), and the slot is written with status
// unknown. So it is when a certificate of primal infeasibility fails
// farkasholds on the task. looseray is set when the interior point's ray
// descends, but not within its own test on the task's data (raywithin), or
// its certificate of primal infeasibility misses that test (farkaswithin).
// With judge, a basis the optimizer left without a status is judged on the
// task as it is written (judgedbasis). With settled, the solution is the
// presolve's alone (settledallowance).
int32_t finishslot(zlmtaskt *task, lolevelt &root, int32_t basic, const std::vector<int32_t> &rowof,
                   bool judge, bool settled, bool *suspect, residuals *figures, bool *badray,
                   bool *looseray)
{
  *figures = residuals{};
  figures->pobj = std::numeric_limits<double>::quiet_NaN();
  const lolevelsol &slot = basic ? root.bas : root.itr;
  const int32_t which = basic ? ZLM_SOL_BAS : ZLM_SOL_ITR;
  if (!slot.mapped) {
    if (!basic) zolmasol_delete(task, which);
    return ZLM_RES_OK;
  }
  losolt out;
  out.resize(presolvedlo_getnumappendedcon(root.plo), presolvedlo_getnumappendedvar(root.plo));
  const losolt &in = slot.sol;
  const int32_t r = presolvedlo_postsolve(
      root.plo, basic, in.status, in.con_act_sta.data(), in.var_act_sta.data(), in.xx.data(),
      in.y.data(), in.slx.data(), in.sux.data(), &out.status, out.con_act_sta.data(),
      out.var_act_sta.data(), out.xx.data(), out.y.data(), out.slx.data(), out.sux.data());
  // The slot's solution lives on in out: it goes back before the task's
  // solution is written, which is where a large run peaks after a simplex.
  // So does the presolved object once no slot is left to postsolve.
  lo_levelsol_free(task, root, basic);
  if (basic || !root.bas.mapped) {
    presolvedlo_free(&root.plo);
    releasescratch(task);
  }
  if (r) return lo_presolvedlo_code(__LINE__, task, r);
  // An optimal basic slot reaches the task as optimal only with a basis;
  // without one it keeps its point with status unknown, and a reduced
  // problem is solved again as it stands. A certificate may leave a free
  // column nonbasic inside its bounds.
  if (basic && out.status == LO_SOL_STA_OPTIMAL && !taskbasis(task, out, rowof)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The basic solution mapped back has no basis: it is kept with status unknown.\n");
    out.status = LO_SOL_STA_UNKNOWN;
    *suspect = true;
  }
  const double tolinfeas = zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_INFEAS);
  if (out.status == LO_SOL_STA_DUAL_INFEAS_CER) projectray(task, out.xx);
  if (out.status == LO_SOL_STA_DUAL_INFEAS_CER && !raydescends(task, out.xx, tolinfeas)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The ray mapped back does not improve the objective beyond rounding: it is "
                 "kept with status unknown.\n");
    out.status = LO_SOL_STA_UNKNOWN;
    *badray = true;
  }
  // An interior-point ray meets the optimizer's own test on the task, at
  // the widest the test allows (its near factor). A problem that was
  // reduced is solved again as it stands when it fails; otherwise it is
  // kept with status unknown.
  if (!basic && out.status == LO_SOL_STA_DUAL_INFEAS_CER &&
      !raywithin(task, out.xx, tolinfeas * zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_NEAR_REL)))
    *looseray = true;
  // An optimal solution is checked as it is written, on the values the
  // task receives.
  const bool optimal = out.status == LO_SOL_STA_OPTIMAL;
  const bool undecidedbasis =
      judge && basic && out.status == LO_SOL_STA_UNKNOWN && taskbasis(task, out, rowof);
  residuals res;
  const int32_t w =
      writesolution(task, which, out, rowof, optimal || undecidedbasis ? &res : nullptr);
  // A certificate of primal infeasibility is judged as the task holds it:
  // a reduction that concludes infeasibility from a test at its own scale
  // can hand back a Farkas vector whose objective is not positive at all
  // (rows and columns scaled by 1e-6 to 1e6, objective -1.2e-6 with no
  // residual). Such a vector proves nothing, and the slot is written with
  // status unknown.
  if (w == ZLM_RES_OK && out.status == LO_SOL_STA_PRIM_INFEAS_CER &&
      !farkasholds(task, which, tolinfeas)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The certificate mapped back does not hold on the task: it is kept with status "
                 "unknown.\n");
    zolmasol_setprosta(task, which, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, which, ZLM_SOL_STA_UNKNOWN);
    *badray = true;
  }
  // An interior-point certificate meets the optimizer's own test on the
  // task, at the widest the test allows, as a ray does.
  if (!basic && w == ZLM_RES_OK && zolmasol_getsolsta(task, which) == ZLM_SOL_STA_PRIM_INFEAS_CER &&
      !farkaswithin(task, which, tolinfeas * zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_NEAR_REL)))
    *looseray = true;
  // A certificate that holds is handed out with what the test charged to
  // the items' own bounds written into their duals.
  if (w == ZLM_RES_OK && zolmasol_getsolsta(task, which) == ZLM_SOL_STA_PRIM_INFEAS_CER)
    farkasmend(task, which);
  if (w == ZLM_RES_OK && undecidedbasis && !judgedbasis(task, res)) {
    logrefusal(task, "The basis left without a status misses the basis tolerances on the task", res,
               basisallowance(task));
    ZLM_echotask(task, ZLM_STREAM_LOG, "The basic solution is kept with status unknown.\n");
  }
  if (w == ZLM_RES_OK && undecidedbasis && judgedbasis(task, res)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The basis left without a status meets the basis tolerances on the task: it is "
                 "optimal.\n");
    zolmasol_setprosta(task, which, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
    zolmasol_setsolsta(task, which, ZLM_SOL_STA_OPTIMAL);
    *figures = res;
  }
  if (w == ZLM_RES_OK &&
      (out.status == LO_SOL_STA_PRIM_INFEAS_CER || out.status == LO_SOL_STA_DUAL_INFEAS_CER))
    figures->certificate = decided(task, which);
  if (w != ZLM_RES_OK || !optimal) return w;
  const allowance most = settled ? settledallowance(task, basic) : slotallowance(task, basic);
  // NaN residuals fail the check as well. The log names the measures and
  // what they were allowed.
  // A basic point's activities are recomputed from its columns as written:
  // a nonbasic row must sit at its bound within the basis tolerance on its
  // own scale. A near-singular basis of parallel free columns, basic at
  // 1e11 and -2.7e11, left a row marked at its upper bound 494 missing it
  // by 8.6e-4, inside the primal allowance on the bounds' scale of 1e4 and
  // its gap of 3.8e-3 inside the rounding margin of its objective's terms.
  const double atbound = SUSPECT_FACTOR * lo_basis_item_tolerance(task);
  if (basic && !(res.atbound <= atbound)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The basic solution mapped back leaves a nonbasic item %.2e off its bound, of "
                 "%.2e allowed.\n",
                 res.atbound, atbound);
    *suspect = true;
  }
  if (basic && !(res.fixedoff <= fixedallowance(task))) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The basic solution mapped back leaves a nonbasic fixed item %.2e off its value, "
                 "of %.2e allowed.\n",
                 res.fixedoff, fixedallowance(task));
    *suspect = true;
  }
  if (!(res.primal <= most.primal && res.dual <= most.dual && res.gap <= most.gap &&
        res.item <= most.item)) {
    logrefusal(task,
               basic ? "The basic solution mapped back fails its check on the task"
                     : "The interior solution mapped back fails its check on the task",
               res, most);
    *suspect = true;
  }
  *figures = res;
  return w;
}

// The scratch blocks the task's buffer pools kept from the stage before go
// back to the system, the small ones too: the next stage would not reuse
// most of them and they would add to its peak memory.
void releasescratch(zlmtaskt *task)
{
  bufenv_trim(task->bufa, 0);
  bufenv_trim(task->bufb, 0);
  mialloc().collect();
  // The driver's own arrays are C++ vectors, from the C library's heap.
  malloc_trim(0);
}

bool softcode(int32_t r) { return !lo_res_is_error(r); }

// Whether a run ended because a limit or the user stopped it.
bool stopcode(int32_t r)
{
  return r == ZLM_RES_TRM_USER_CALLBACK || r == ZLM_RES_TRM_MAX_TIME || r == ZLM_RES_TRM_MAX_TICKS;
}

// The task's basic solution as engine statuses of the root LO's columns
// and row logicals (a row with a slack column carries its status there).
// Without reductions the root LO keeps the task's columns in their order,
// but for the fixed ones when dropfixed is set: the presolve folds their
// terms into the right-hand sides, and the other columns take the statuses
// of theirs. Then a column whose bounds differ from its task column's, or a
// count that does not come out, leaves the start empty: the columns are not
// the task's. (With the fixed columns gone the hot start was dropped, and
// the refinement of an interior point's basis ran 157 iterations from a
// crash basis where its basis was optimal.)
std::vector<uint8_t> hotstart_statuses(zlmtaskt *task, const loproblem &p,
                                       const std::vector<int32_t> &rowof, bool dropfixed)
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
  std::vector<uint8_t> sta(static_cast<size_t>(p.n + p.m), SIM_EQ);
  const int32_t *skx = zolmasol_getskx(task, ZLM_SOL_BAS),
                *skc = zolmasol_getskc(task, ZLM_SOL_BAS);
  int32_t s = 0;
  for (int32_t j = 0; j < numvar; ++j) {
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    if (dropfixed && l == u) continue;
    // (Bounds that cross by less than the tolerance meet in p.)
    if (s == p.n || (dropfixed && !(l > u) && (p.bl[s] != l || p.bu[s] != u))) return {};
    sta[s++] = engine(skx[j]);
  }
  for (int32_t i = 0; i < numcon; ++i) {
    const int32_t k = rowof[i];
    if (k == numcon) continue;
    if (s < p.n && p.colptr[s + 1] - p.colptr[s] == 1 && p.sub[p.colptr[s]] == k &&
        p.bl[s] != p.bu[s])
      sta[s++] = engine(skc[i]);
    else if (skc[i] == ZLM_SK_BAS)
      sta[p.n + k] = SIM_BS;
  }
  if (dropfixed && s != p.n) return {};
  return sta;
}

// The presolve stage: root presolve, the dual level when asked for, the
// folded level when the presolve finds symmetry. Every optimizer may run
// on a folded level: a simplex answer (the primal-dual simplex's too)
// loses its basis in unfolding and the basis repair after unfolding gives
// it one again.
int32_t presolvestage(zlmtaskt *task, lodrivert &ctx)
{
  const int32_t form =
      ctx.noreduce ? ZLM_SOLVE_PRIMAL : zolmatask_getint(task, ZLM_IPAR_SOLVE_FORM);
  const int32_t dualreq = form == ZLM_SOLVE_DUAL ? 0 : (form == ZLM_SOLVE_FREE ? 2 : 1);
  const int32_t folduse = zolmatask_getint(task, ZLM_IPAR_FOLDING_USE);
  const int32_t foldreq = ctx.noreduce || folduse == ZLM_FOLDING_MODE_OFF
                              ? 1
                              : (folduse == ZLM_FOLDING_MODE_FORCE ? 0 : 2);
  lolevelt &root = ctx.levels[0];
  lo_presolve_settings(task, root.plo, dualreq, foldreq);
  // Without reductions the root LO keeps the task's columns in their order
  // and scale, less the fixed ones (a hot start's statuses name them): no
  // chains either.
  if (ctx.noreduce) {
    presolvedlo_putipar(root.plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS, 0);
    presolvedlo_putipar(root.plo, PRESOLVEDLO_IPAR_DETECT_CHAINS, 0);
  }
  int32_t dual = 0, fold = 0;
  int32_t r = lo_presolve_level(task, root, &dual, &fold);
  lo_presolve_settings(task, root.plo, 1, 1);
  if (r == ZLM_RES_OK && dual) r = lo_dualize(task, ZLM_SOLVE_DUAL, ctx);
  if (r == ZLM_RES_OK && fold && folduse != ZLM_FOLDING_MODE_OFF) {
    int32_t applied = 0;
    r = lo_fold(task, ctx, &applied);
    if (r == ZLM_RES_OK && !applied) r = lo_represolve(task, ctx, &dual, &fold);
  }
  if (r == ZLM_RES_OK && !dual) r = lo_dualize(task, form, ctx);
  return r;
}

// Runs the optimizer on the top level and stores its results there.
int32_t optimizestage(zlmtaskt *task, lodrivert &ctx, int32_t optimizer)
{
  lolevelt &top = ctx.top();
  if (top.solved) return ZLM_RES_OK;
  releasescratch(task);
  loproblem p;
  lo_toproblem(top.plo, top.sign, p);
  p.dualized = top.dualized;
  p.exactscales = ctx.exactscales;
  p.asitstands = ctx.noreduce && !ctx.hotstart;
  // Bounds that cross by less than the tolerance (a problem without
  // presolve reductions keeps them) meet at their midpoint: the optimizers
  // take no column with a lower bound above its upper one.
  bool moved = false;
  for (int32_t j = 0; j < p.n; ++j)
    if (p.bl[j] > p.bu[j]) {
      p.bl[j] = p.bu[j] = p.bu[j] + 0.5 * (p.bl[j] - p.bu[j]);
      moved = true;
    }
  losolt itr, bas;
  bool hasitr = false, hasbas = false;
  int32_t d = ZLM_RES_OK;
  switch (optimizer) {
    case ZLM_OPTIMIZER_INTPNT:
      d = lo_intpnt_run_consuming(task, p, itr);
      hasitr = itr.xx.size() == static_cast<size_t>(p.n);
      break;
    case ZLM_OPTIMIZER_CONCURRENT:
      d = lo_concurrent_run(task, p, itr, bas, &hasitr, &hasbas, &ctx.simplexfigures);
      // The run only read the root's problem: its basis identification
      // takes it as it stands instead of a second copy.
      if (ctx.numlevels == 1 && !moved && !p.dualized)
        ctx.optproblem = std::make_unique<loproblem>(std::move(p));
      break;
    case ZLM_OPTIMIZER_DUAL_SIMPLEX:
    case ZLM_OPTIMIZER_PRIMAL_SIMPLEX:
    case ZLM_OPTIMIZER_FREE_SIMPLEX: {
      // With the switch on, the dual simplex on a dual level is the primal
      // simplex (and the other way round), so that the algorithm asked for
      // works on the task's problem.
      int32_t primal = optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
      if (zolmatask_getint(task, ZLM_IPAR_SIM_SWITCH_OPTIMIZER))
        primal = optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX ? top.dualized : !top.dualized;
      // A hot start needs the root LO as it stands: the task's statuses
      // name its columns.
      const lolevelt &root = ctx.levels[0];
      std::vector<uint8_t> start;
      if (ctx.hotstart && ctx.numlevels == 1 && zolmasol_isdefined(task, ZLM_SOL_BAS) &&
          p.n <= presolvedlo_getnumappendedvar(root.plo) &&
          p.m == presolvedlo_getnumappendedcon(root.plo))
        start =
            hotstart_statuses(task, p, ctx.rowof, p.n < presolvedlo_getnumappendedvar(root.plo));
      const uint8_t *from = start.empty() ? nullptr : start.data();
      // The run raises the begin and end codes and stores its solution
      // status itself.
      if (optimizer == ZLM_OPTIMIZER_FREE_SIMPLEX)
        d = lo_freesimplex_run(task, p, from, bas);
      else
        d = lo_simplex_run_consuming(task, p, primal, from, bas);
      if (ctx.announce && d == ZLM_RES_OK && bas.basiscond >= 0.0)
        task->dinfprivate[ZOLMA_PDINF_SIMPLEX_BASISCONDITION] = bas.basiscond;
      // A run that failed inside the engine has been reported; the task
      // keeps the solutions it had. A run stopped by a limit, the user or
      // numerical trouble hands back the point it reached, with the status
      // it has there.
      if (d == ZLM_RES_ERR_INTERNAL) return d;
      hasbas = softcode(d) && bas.xx.size() == static_cast<size_t>(p.n);
      break;
    }
    case ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX: {
      const lo_progressctx pc{task, &ctx, 0, ctx.starttick};
      d = lo_pds_run(task, p, bas, &pc);
      hasbas = (d == ZLM_RES_OK || d == ZLM_RES_TRM_MAX_ITERATIONS) &&
               bas.xx.size() == static_cast<size_t>(p.n);
      break;
    }
    default: sysenv_fatal(task->sys, __FILE__, __LINE__, "Invalid optimizer=%d", optimizer);
    }
    zolmasol_delete(task, ZLM_SOL_ITR);
    zolmasol_delete(task, ZLM_SOL_BAS);
    if (hasitr && (zolmatask_getint(task, ZLM_IPAR_REQUEST_INTPNT) || !hasbas))
      lo_storesolution(task, top, 0, std::move(itr));
    if (hasbas) lo_storesolution(task, top, 1, std::move(bas));
    return d;
}

// Whether the slot holds a basis of the level's problem: as many basic
// entries as rows, and no column between its bounds but free ones. A
// certificate may leave a free column nonbasic anywhere (the engine's own
// certificates do), a basic solution only at zero and only when superbasic
// allows it. The basis identification leaves such columns, as the simplex
// does (it never prices in a free column whose reduced cost stays zero), and
// an empty one (a column whose only entries sat in free rows that the
// presolve dropped) can never enter; the task's own check (taskbasis) takes
// them.
bool levelbasis(const presolvedlo *plo, const losolt &s, bool superbasic)
{
  const bool certificate =
      s.status == LO_SOL_STA_PRIM_INFEAS_CER || s.status == LO_SOL_STA_DUAL_INFEAS_CER;
  if (!certificate && !superbasic) return basiswith(s, [](int32_t) { return false; });
  constexpr double inf = std::numeric_limits<double>::infinity();
  return basiswith(s, [&](int32_t j) {
    return presolvedlo_getblx(plo, j) == -inf && presolvedlo_getbux(plo, j) == inf &&
           (certificate || std::fabs(s.xx[j]) <= FREE_AT_ZERO);
  });
}

// A basic slot that the mapping from the level above left without a basis
// (a column nonbasic inside its bounds, a wrong basic count) is repaired by
// basis identification on the level's problem from the mapped point (a
// slot of status unknown is not: there is nothing to keep); its answer may
// leave free columns nonbasic at zero. Without a basis after that the slot
// keeps the mapped point with status unknown, unless a row or column has an
// unknown status: then it is given up (*keep false). The log says which.
// from is the kind of the level the slot came from: the identification
// reports as a repair after undualizing or unfolding, or as a plain one
// after a re-presolved level.
int32_t repairbasis(zlmtaskt *task, lolevelt &level, int32_t from, bool *keep)
{
  losolt &sol = level.bas.sol;
  *keep = true;
  if (levelbasis(level.plo, sol, false)) return ZLM_RES_OK;
  int32_t r = ZLM_RES_OK;
  if (sol.status != LO_SOL_STA_UNKNOWN) {
    releasescratch(task);
    loproblem p;
    lo_toproblem(level.plo, level.sign, p);
    p.dualized = level.dualized;
    losolt repaired;
    const int32_t kind = from == LO_LEVEL_DUAL     ? BI_KIND_UNDUALIZE
                         : from == LO_LEVEL_FOLDED ? BI_KIND_UNFOLD
                                                   : BI_KIND_PLAIN;
    r = lo_identifybasis(task, p, sol, repaired, kind);
    if (repaired.xx.size() == static_cast<size_t>(p.n) && levelbasis(level.plo, repaired, true)) {
      sol = std::move(repaired);
      return r;
    }
  }
  *keep = std::find(sol.var_act_sta.begin(), sol.var_act_sta.end(), LO_ACT_STA_UNKNOWN) ==
              sol.var_act_sta.end() &&
          std::find(sol.con_act_sta.begin(), sol.con_act_sta.end(), LO_ACT_STA_UNKNOWN) ==
              sol.con_act_sta.end();
  ZLM_echotask(task, ZLM_STREAM_LOG,
               *keep ? "The basic solution mapped back has no basis: it is kept with status "
                       "unknown.\n"
                     : "The basic solution mapped back has no basis and columns of unknown "
                       "status: it is dropped.\n");
  sol.status = LO_SOL_STA_UNKNOWN;
  return r;
}

// Maps the slots of each level into the level below, top down, releasing
// each level once mapped.
int32_t unwind(zlmtaskt *task, lodrivert &ctx, int32_t e)
{
  for (int32_t n = ctx.numlevels; n >= 2; --n) {
    if (!softcode(e)) return e;
    lolevelt &c = ctx.levels[n - 1], &p = ctx.levels[n - 2];
    p.itr.mapped = p.bas.mapped = false;
    int32_t d = ZLM_RES_OK;
    if (c.itr.mapped) {
      d = lo_mapsolution(task, c, 0, p.itr.sol);
      p.itr.mapped = d == ZLM_RES_OK;
      p.itr.defined = p.itr.defined || p.itr.mapped;
    }
    if (d == ZLM_RES_OK && c.bas.mapped) {
      d = lo_mapsolution(task, c, 1, p.bas.sol);
      p.bas.mapped = d == ZLM_RES_OK;
      p.bas.defined = p.bas.defined || p.bas.mapped;
      if (p.bas.mapped) {
        bool keep = true;
        d = repairbasis(task, p, c.kind, &keep);
        p.bas.mapped = keep && softcode(d);
      }
    }
    if (!softcode(d)) return d;
    if (e == ZLM_RES_OK) e = d;
    // The level's solutions live in the level below from here on: its
    // problem and records (a dual level holds a copy of the problem below)
    // go back before basis identification and the write-back.
    c.release();
    ctx.numlevels = n - 1;
  }
  return e;
}

}  // namespace

void lo_toproblem(const presolvedlo *plo, double sign, loproblem &p)
{
  const int32_t m = presolvedlo_getnumcon(plo), n = presolvedlo_getnumvar(plo);
  p.m = m;
  p.n = n;
  p.sign = sign;
  p.cfix = presolvedlo_getcfix(plo);
  p.c.resize(n);
  p.bl.resize(n);
  p.bu.resize(n);
  p.b.resize(m);
  for (int32_t i = 0; i < m; ++i) p.b[i] = presolvedlo_getb(plo, i);
  p.bsize.resize(m);
  for (int32_t i = 0; i < m; ++i) p.bsize[i] = presolvedlo_getbsize(plo, i);
  p.colptr.assign(n + 1, 0);
  const int64_t nnz = presolvedlo_getnumanz(plo);
  p.sub.resize(nnz + 1);
  p.val.resize(nnz + 1);
  for (int32_t j = 0; j < n; ++j) {
    p.c[j] = presolvedlo_getc(plo, j);
    p.bl[j] = presolvedlo_getblx(plo, j);
    p.bu[j] = presolvedlo_getbux(plo, j);
    int32_t cnt = 0;
    presolvedlo_getcol(plo, j, &cnt, p.sub.data() + p.colptr[j], p.val.data() + p.colptr[j]);
    p.colptr[j + 1] = p.colptr[j] + cnt;
  }
  p.sub.resize(p.colptr[n]);
  p.val.resize(p.colptr[n]);
  // The chains of parallel columns the presolved object found.
  p.pieces.assign(n, 1);
  for (int32_t j = 0; j < n; ++j) p.pieces[j] = presolvedlo_getnumpieces(plo, j);
}

int32_t losol_allocvectors(zlmtaskt *task, int32_t m, int32_t n, losolt &sol)
{
  try {
    sol.resize(m, n);
  } catch (const std::bad_alloc &) {
    const int32_t status = sol.status;
    losol_free(task, sol);
    sol.status = status;
    return resreport_err_space(__FILE__, __LINE__, task);
  }
  return ZLM_RES_OK;
}

int32_t losol_create(zlmtaskt *task, int32_t m, int32_t n, losolt &out)
{
  out.status = LO_SOL_STA_UNKNOWN;
  const int32_t r = losol_allocvectors(task, m, n, out);
  if (r != ZLM_RES_OK) losol_free(task, out);
  return r;
}

void losol_free(zlmtaskt *, losolt &rec) { rec = losolt{}; }

int32_t lo_losolsta_to_solsta(zlmtaskt *task, int32_t losolsta)
{
  switch (losolsta) {
  case LO_SOL_STA_UNKNOWN: return ZLM_SOL_STA_UNKNOWN;
  case LO_SOL_STA_OPTIMAL: return ZLM_SOL_STA_OPTIMAL;
  case LO_SOL_STA_PRIM_FEAS: return ZLM_SOL_STA_PRIM_FEAS;
  case LO_SOL_STA_DUAL_FEAS: return ZLM_SOL_STA_DUAL_FEAS;
  case LO_SOL_STA_PRIM_INFEAS_CER: return ZLM_SOL_STA_PRIM_INFEAS_CER;
  case LO_SOL_STA_DUAL_INFEAS_CER: return ZLM_SOL_STA_DUAL_INFEAS_CER;
  default: SYSENV_ASSERT(task->sys, false); return ZLM_SOL_STA_UNKNOWN;
  }
}

// A primal infeasibility certificate of the dual form proves the task's
// problem dual infeasible and the other way round; both certificates are
// exchanged, so that the status is true of the task's problem.
int32_t lo_solsta_dualmap(zlmtaskt *, int32_t solsta, int32_t dualized)
{
  if (!dualized) return solsta;
  switch (solsta) {
  case ZLM_SOL_STA_PRIM_FEAS: return ZLM_SOL_STA_DUAL_FEAS;
  case ZLM_SOL_STA_DUAL_FEAS: return ZLM_SOL_STA_PRIM_FEAS;
  case ZLM_SOL_STA_PRIM_INFEAS_CER: return ZLM_SOL_STA_DUAL_INFEAS_CER;
  case ZLM_SOL_STA_DUAL_INFEAS_CER: return ZLM_SOL_STA_PRIM_INFEAS_CER;
  default: return solsta;
  }
}

void lo_checkalloc(const char *file, int line, zlmtaskt *task, int64_t count, const void *pointer,
                   int32_t *code)
{
  if (*code == ZLM_RES_OK && count != 0 && pointer == nullptr)
    *code = resreport_err_space(file, line, task);
}

int32_t lo_lux_code(zlmtaskt *task, int32_t r)
{
  switch (r) {
  case 0: return ZLM_RES_OK;
  case 1: return resreport_err_space(__FILE__, __LINE__, task);
  default: SYSENV_ASSERT(task->sys, false); return ZLM_RES_OK;
  }
}

int32_t lo_purify_code(int line, zlmtaskt *task, int32_t r)
{
  switch (r) {
  case PURIFY_RES_OK: return ZLM_RES_OK;
  // An iteration limit is no success: the caller keeps the last basis with
  // the status the engine's check gave it.
  case PURIFY_RES_MAX_ITER: return ZLM_RES_TRM_MAX_ITERATIONS;
  case 1: return resreport_err_sim_precision_boosting_is_unvailable(__FILE__, line, task);
  case PURIFY_RES_SPACE: return ZLM_RES_ERR_SPACE;
  case PURIFY_RES_INVALID:
    return resreport_err_internal(__FILE__, line, task, "Invalid purify response (invalid bounds)");
  case PURIFY_RES_SINGULAR:
  case 6:
  case PURIFY_RES_UNSTABLE: return ZLM_RES_ERR_NUMERICAL_FAILURE;
  case PURIFY_RES_STOPPED: return ZLM_RES_TRM_USER_CALLBACK;
  case PURIFY_RES_TIME_LIMIT: return ZLM_RES_TRM_MAX_TIME;
  case PURIFY_RES_TICK_LIMIT: return ZLM_RES_TRM_MAX_TICKS;
  default: sysenv_fatal(task->sys, __FILE__, __LINE__, "line: %d purify_resp: %d", line, r);
  }
}

int32_t lo_presolvedlo_code(int line, zlmtaskt *task, int32_t r)
{
  switch (r) {
  case 0: return ZLM_RES_OK;
  case 1: return resreport_err_space(__FILE__, line, task);
  case 2: return ZLM_RES_TRM_USER_CALLBACK;
  case 3: return ZLM_RES_TRM_MAX_TIME;
  default: sysenv_fatal(task->sys, __FILE__, __LINE__, "presolvedlo_r: %d", r);
  }
}

void lo_presolve_settings(zlmtaskt *task, presolvedlo *plo, int32_t dualreq, int32_t foldreq)
{
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_LINDEP_USE,
                      zolmatask_getint(task, ZLM_IPAR_PRESOLVE_LINDEP_USE));
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_ELIMINATOR_MAX_FILL,
                      zolmatask_getint(task, ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_FILL));
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_ELIMINATOR_MAX_NUM_TRIES,
                      zolmatask_getint(task, ZLM_IPAR_PRESOLVE_ELIMINATOR_MAX_NUM_TRIES));
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_DUALIZE, dualreq);
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_FOLDING, foldreq);
  // Chains of parallel columns for every optimizer: the LO problem that
  // each of them solves is the same, its chain members scaled to one
  // common column.
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_DETECT_CHAINS, 1);
  presolvedlo_putipar(plo, PRESOLVEDLO_IPAR_MAX_NUM_REDUCTIONS,
                      zolmatask_getint(task, ZLM_IPAR_PRESOLVE_USE)
                          ? zolmatask_getint(task, ZLM_IPAR_PRESOLVE_MAX_NUM_REDUCTIONS)
                          : 0);
  presolvedlo_putdpar(plo, PRESOLVEDLO_DPAR_TOL_X, zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_X));
  presolvedlo_putdpar(plo, PRESOLVEDLO_DPAR_TOL_S, zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_S));
  presolvedlo_putdpar(plo, PRESOLVEDLO_DPAR_TOL_PRIMAL_INFEAS_PERTURBATION,
                      zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION));
  presolvedlo_putdpar(plo, PRESOLVEDLO_DPAR_TOL_ABS_LINDEP,
                      zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_ABS_LINDEP));
  presolvedlo_putdpar(plo, PRESOLVEDLO_DPAR_TOL_REL_LINDEP,
                      zolmatask_getdou(task, ZLM_DPAR_PRESOLVE_TOL_REL_LINDEP));
}

namespace {

struct presolveprogress {
  zlmtaskt *task;
  int64_t start;
};

int32_t zolmasimng_presolvecallback(void *data, int32_t event)
{
  auto *pr = static_cast<presolveprogress *>(data);
  int32_t code = ZLM_CALLBACK_HEARTBEAT;
  switch (event) {
  case 2: code = ZLM_CALLBACK_BEGIN_PRESOLVE_ELIMINATOR; break;
  case 3: code = ZLM_CALLBACK_END_PRESOLVE_ELIMINATOR; break;
  case 4: code = ZLM_CALLBACK_BEGIN_PRESOLVE_LINEAR_DEPENDENCIES; break;
  case 5: code = ZLM_CALLBACK_END_PRESOLVE_LINEAR_DEPENDENCIES; break;
  default: break;
  }
  pr->task->dinfprivate[ZOLMA_PDINF_CURRENT_PRESOLVE_TIME] =
      osutil_tickstosec(osutil_elapsed(pr->start));
  return lo_logcallbackcode(pr->task, code);
}

int32_t fetchsolved(zlmtaskt *task, lolevelt &level, int32_t basic)
{
  lolevelsol &slot = level.slot(basic);
  slot.mapped = false;
  if (const int32_t a = lo_levelsol_alloc(task, level, basic)) return a;
  losolt &s = slot.sol;
  const int32_t r = presolvedlo_getsolvedsol(level.plo, basic, &s.status, s.con_act_sta.data(),
                                             s.var_act_sta.data(), s.xx.data(), s.y.data(),
                                             s.slx.data(), s.sux.data());
  const int32_t code = lo_presolvedlo_code(__LINE__, task, r);
  slot.mapped = code == ZLM_RES_OK;
  return code;
}

}  // namespace

int32_t lo_presolve_level(zlmtaskt *task, lolevelt &level, int32_t *dual, int32_t *fold)
{
  lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_PRESOLVE);
  *dual = *fold = 0;
  presolveprogress pr{task, osutil_now()};
  presolvedlo_putprogress(level.plo, zolmasimng_presolvecallback, &pr);
  const int32_t a = presolvedlo_run(level.plo);
  zolmaco_storeprslvstats(task, *presolvedlo_getprslvstats(level.plo));
  int32_t code = ZLM_RES_OK;
  switch (a) {
  case 0: break;
  case 1: code = resreport_err_space(__FILE__, __LINE__, task); break;
  case 2: code = ZLM_RES_TRM_USER_CALLBACK; break;
  case 3: code = ZLM_RES_TRM_MAX_TIME; break;
  case 5: *dual = 1; break;
  case 6: *fold = 1; break;
  case 7: *dual = *fold = 1; break;
  default: sysenv_fatal(task->sys, __FILE__, __LINE__, "presolvedlo_r: %d", a);
  }
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_PRESOLVE_LINEAR_DEPENDENCIES_PRIMAL] =
      presolvedlo_getstat(level.plo, 4);
  task->liinfprivate[ZOLMA_PLIINF_CURRENT_PRESOLVE_LINEAR_DEPENDENCIES_DUAL] =
      presolvedlo_getstat(level.plo, 7);
  task->iinfprivate[ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEP_ATTEMPTS] =
      static_cast<int32_t>(presolvedlo_getstat(level.plo, 2));
  task->iinfprivate[ZOLMA_PIINF_PRESOLVE_NUM_PRIMAL_LIN_DEPS] =
      static_cast<int32_t>(presolvedlo_getstat(level.plo, 4));
  task->iinfprivate[ZOLMA_PIINF_PRESOLVE_NUM_DUAL_LIN_DEPS] =
      static_cast<int32_t>(presolvedlo_getstat(level.plo, 7));
  presolvedlo_putprogress(level.plo, nullptr, nullptr);
  if (code == ZLM_RES_OK && presolvedlo_issolved(level.plo)) {
    *dual = *fold = 0;
    level.solved = 1;
    // Both solutions of the presolve are kept: the interior one stands in
    // for the interior-point run that is skipped.
    code = fetchsolved(task, level, 0);
    if (code == ZLM_RES_OK) code = fetchsolved(task, level, 1);
  }
  lo_logcallbackcode(task, ZLM_CALLBACK_END_PRESOLVE);
  return code;
}

namespace {

// Whether the optimizer's run hands back an interior solution of its own
// beside the basic one: the interior point and the concurrent run, whose
// interior-point member may end first.
bool interioroptimizer(int32_t optimizer)
{
  return optimizer == ZLM_OPTIMIZER_INTPNT || optimizer == ZLM_OPTIMIZER_CONCURRENT;
}

// Basis identification on the root's presolved problem, whatever path
// (dual, folded) its interior solution took: when the interior-point
// optimizer ran (alone or as the concurrent optimizer's finished member)
// and ZLM_IPAR_INTPNT_BASIS asks for it, the root's interior slot yields
// its basic slot. Both solutions reach the task. kept is the optimizer's
// problem when it is the root's problem as lo_toproblem gives it (null
// otherwise).
int32_t rootbasis(zlmtaskt *task, lolevelt &root, int32_t optimizer, int32_t e, loproblem *kept)
{
  if (!interioroptimizer(optimizer) || root.bas.mapped || !root.itr.mapped) return ZLM_RES_OK;
  const int32_t status = root.itr.sol.status;
  const bool cert = status == LO_SOL_STA_PRIM_INFEAS_CER || status == LO_SOL_STA_DUAL_INFEAS_CER;
  bool run = false;
  switch (zolmatask_getint(task, ZLM_IPAR_INTPNT_BASIS)) {
  case ZLM_BI_ALWAYS: run = true; break;
  case ZLM_BI_IF_FEASIBLE: run = !cert; break;
  case ZLM_BI_NO_ERROR: run = e == ZLM_RES_OK && (status == LO_SOL_STA_OPTIMAL || cert); break;
  default: run = false;
  }
  if (!run) return ZLM_RES_OK;
  releasescratch(task);
  // The optimizer's problem when it is still the root's, else a new one.
  std::unique_ptr<loproblem> made;
  if (!kept) {
    made = std::make_unique<loproblem>();
    lo_toproblem(root.plo, root.sign, *made);
  }
  loproblem &p = kept ? *kept : *made;
  // Basis identification loads no chains of parallel columns.
  std::vector<int32_t>().swap(p.pieces);
  const int32_t r = lo_identifybasis(task, p, root.itr.sol, root.bas.sol);
  // A basic solution was made when it has the problem's rows and columns:
  // with no columns left an identification that reported none had the
  // size of one by its columns alone.
  root.bas.mapped = root.bas.sol.xx.size() == static_cast<size_t>(p.n) &&
                    root.bas.sol.con_act_sta.size() == static_cast<size_t>(p.m);
  return r;
}

// Whether the optimizer's basic solution comes from a simplex run of the
// driver's own, whose scales lodrivert::exactscales rounds.
bool simplexoptimizer(int32_t optimizer)
{
  return optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX || optimizer == ZLM_OPTIMIZER_PRIMAL_SIMPLEX ||
         optimizer == ZLM_OPTIMIZER_FREE_SIMPLEX;
}

// Whether the problem the optimizer solved differs from the one a run
// without reductions solves (the task's problem as it stands): a dual or
// folded level, a problem the presolve solved outright (reduced to
// nothing, its solution is the presolve's alone), columns the presolve
// took out, or chains of parallel columns, which a run without reductions
// keeps apart. Without presolve both runs leave out the fixed columns
// alike; a rerun of such a problem would be the same run again.
bool differsasitstands(zlmtaskt *task, lodrivert &ctx)
{
  const lolevelt &top = ctx.top();
  if (ctx.numlevels > 1 || top.solved) return true;
  const int32_t n = presolvedlo_getnumvar(top.plo);
  if (zolmatask_getint(task, ZLM_IPAR_PRESOLVE_USE) != ZLM_PRESOLVE_MODE_OFF &&
      n < presolvedlo_getnumappendedvar(top.plo))
    return true;
  for (int32_t j = 0; j < n; ++j)
    if (presolvedlo_getnumpieces(top.plo, j) > 1) return true;
  return false;
}

// What a run of the chain asks of the next one. retry is set when the
// problem is to be solved again: without presolve reductions when the
// optimizer stopped without a decided status on a problem that presolve had
// reduced or a solution of such a problem failed its check on the task's
// problem; with the same reductions and with exact set when the basic
// solution of a simplex run whose scales were not powers of two failed its
// check or its objectives differ by more than ZOLMASIMNG_EXACT_GAP of
// their size; as a hot start from the basic solution written, without
// reductions, with refine set when that solution of a simplex run or of the
// interior point's basis identification on a reduced problem holds but its
// objectives differ by more than ZOLMASIMNG_REFINE_GAP of their size; by
// the other simplex, as it stands, with other set, when a simplex run left
// the problem undecided short of a limit, its answer refused on the task or
// none found, with no run left to ask. settled is set when the presolve
// solved the problem
// alone: the interior solution written is then the presolve's, the point of
// its basic solution.
struct chainnext {
  bool retry = false;
  bool exact = false;
  bool refine = false;
  bool other = false;
  bool settled = false;
  // With refine: the primal simplex goes on from the basic optimum, whose
  // basic items lie beyond their bounds by more than the engine's primal
  // tolerance, and its answer stands only when it is optimal.
  bool finish = false;
};

// The share of the objective's size by which an interior optimum may miss
// the basic one: what the interior point accepts as a near optimum.
double nearoptimum(zlmtaskt *task)
{
  return std::fmax(1e-6, zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_REL_GAP) *
                             zolmatask_getdou(task, ZLM_DPAR_INTPNT_TOL_NEAR_REL));
}

// An interior solution whose objective disagrees with the basic optimum's
// is kept with status unknown.
void unknowninterior(zlmtaskt *task, double itrobj, double basobj)
{
  ZLM_echotask(task, ZLM_STREAM_LOG,
               "The interior objective %.10e disagrees with the basic one %.10e: the interior "
               "solution is kept with status unknown.\n",
               itrobj, basobj);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
}

// Whether the task holds solution which with an optimal status.
bool optimalsol(zlmtaskt *task, int32_t which)
{
  return zolmasol_isdefined(task, which) && zolmasol_getsolsta(task, which) == ZLM_SOL_STA_OPTIMAL;
}

// Whether the task holds solution which with a status that settles the
// problem: an optimum or a certificate.
bool settles(zlmtaskt *task, int32_t which)
{
  if (!zolmasol_isdefined(task, which)) return false;
  const int32_t s = zolmasol_getsolsta(task, which);
  return s == ZLM_SOL_STA_OPTIMAL || s == ZLM_SOL_STA_PRIM_INFEAS_CER ||
         s == ZLM_SOL_STA_DUAL_INFEAS_CER;
}

// One run of the chain: root, presolve stage, optimizer, unwinding and
// write-back; *next says what is to follow (chainnext). With handover the
// other simplex may still take the problem.
int32_t solvechain(zlmtaskt *task, int32_t optimizer, int64_t t0, bool noreduce, bool hotstart,
                   bool announce, bool exactscales, bool handover, chainnext *next)
{
  *next = chainnext{};
  auto ctx = std::make_unique<lodrivert>();
  ctx->starttick = t0;
  ctx->noreduce = noreduce;
  ctx->exactscales = exactscales;
  ctx->hotstart = hotstart;
  ctx->announce = announce;
  const double sign = task->objsense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const std::vector<int32_t> &rowof = ctx->rowof;
  lolevelt &root = ctx->levels[0];
  ctx->numlevels = 1;
  root.sign = sign;
  int32_t r = buildroot(task, sign, &root.plo, ctx->rowof);
  if (r == ZLM_RES_OK) r = presolvestage(task, *ctx);
  task->dinf[ZLM_DINF_PRESOLVE_TIME] = osutil_tickstosec(osutil_elapsed(t0));
  // A hot start keeps the basic solution it starts from.
  if (zolmatask_getint(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS)) {
    if (!hotstart) zolmasol_delete(task, ZLM_SOL_BAS);
    zolmasol_delete(task, ZLM_SOL_ITR);
    zolmasol_delete(task, ZLM_SOL_ITG);
  }
  if (r != ZLM_RES_OK) return r;
  if (ctx->top().solved) {
    zolmasol_delete(task, ZLM_SOL_ITR);
    zolmasol_delete(task, ZLM_SOL_BAS);
  }
  const int32_t d = optimizestage(task, *ctx, optimizer);
  if (!softcode(d)) return d;
  const lolevelt &top = ctx->top();
  next->settled = top.solved != 0;
  const bool changed = differsasitstands(task, *ctx);
  // An interior point that stopped short of a decided status is still
  // mapped back and its basis identified, as after any soft stop; the
  // problem is solved again only when that leaves no basic solution that
  // holds on the task's problem. So is a simplex run that a numerical
  // failure left with a basis of status unknown: the reduced problem can
  // be infeasible within the rounding of the rows the presolve combined,
  // where no certificate holds and the problem as it stands has an optimum
  // (two rows of terms near 2e7, alike but for a 1e-7 entry, left a
  // violation of 3e-5 in scaled units that double-double confirmed).
  const bool failed = d == ZLM_RES_TRM_NUMERICAL_PROBLEM || d == ZLM_RES_TRM_MAX_NUM_SETBACKS ||
                      d == ZLM_RES_TRM_STALL;
  const bool undecided =
      (d != ZLM_RES_OK && d != ZLM_RES_TRM_USER_CALLBACK && d != ZLM_RES_TRM_MAX_TIME &&
       d != ZLM_RES_TRM_MAX_TICKS && top.itr.mapped && top.itr.sol.status == LO_SOL_STA_UNKNOWN) ||
      (failed && top.bas.mapped && top.bas.sol.status == LO_SOL_STA_UNKNOWN);
  const int32_t e = unwind(task, *ctx, d);
  if (!softcode(e)) return e;
  // The basis identification of the interior point's solution belongs to
  // the interior point's run: the items that the concurrent run's simplex
  // members wrote as they ended after it (the float precision) stay theirs.
  const int32_t precision = task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION];
  const int32_t g = rootbasis(task, root, optimizer, e, ctx->optproblem.get());
  ctx->optproblem.reset();
  // What the basis identification freed goes back before the solutions
  // are written.
  releasescratch(task);
  if (ctx->simplexfigures) task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = precision;
  // Each slot answers for itself: a basic solution that passes its own
  // check keeps its status beside a spoilt interior point it came from.
  bool suspect[2] = {false, false}, badray = false, looseray = false;
  residuals itrres, basres;
  // A basis left without a status is judged on the task unless the run
  // stopped at a limit, where it stays the point the run reached.
  const bool judge = d != ZLM_RES_TRM_USER_CALLBACK && d != ZLM_RES_TRM_MAX_TIME &&
                     d != ZLM_RES_TRM_MAX_TICKS && d != ZLM_RES_TRM_MAX_ITERATIONS &&
                     d != ZLM_RES_TRM_OBJECTIVE_RANGE;
  const bool undecidedbasis = root.bas.mapped && root.bas.sol.status == LO_SOL_STA_UNKNOWN;
  int32_t f =
      finishslot(task, root, 0, rowof, false, top.solved, &suspect[0], &itrres, &badray, &looseray);
  if (f == ZLM_RES_OK)
    f = finishslot(task, root, 1, rowof, judge, top.solved, &suspect[1], &basres, &badray,
                   &looseray);
  const double itrobj = itrres.pobj, basobj = basres.pobj;
  if (f == ZLM_RES_OK && g != ZLM_RES_OK) f = g;
  // A basic solution that passes its check is what a rerun would give
  // again: an undecided or suspect interior point beside it only loses its
  // status, and so does an interior certificate that misses the task. So
  // is a basic certificate that holds on the task (a basis identification
  // of a stalled interior point that found the Farkas vector). An undecided
  // interior point without such a basis is solved again also when its basis
  // identification failed, but not after a stop.
  const bool basicholds = !suspect[1] && (!std::isnan(basobj) || basres.certificate);
  const bool rerun = !noreduce && changed && !basicholds;
  // A simplex basis that fails its check for what its scales rounded away
  // fails it again on a rerun with the same scales, also without presolve:
  // the same chain is run again with exact scales, whether or not presolve
  // reduced the problem and also after a run without reductions (a hot
  // start). Without the presolve's reductions the rerun of a row of 2e6
  // and 3e-6 entries ended with status unknown, with either scales.
  // A basis the presolve found alone had no scales to round.
  const bool exactrerun = suspect[1] && !exactscales && simplexoptimizer(optimizer) && !top.solved;
  const bool stopped = stopcode(f);
  // The task's problem is solved again as it stands; the log says why.
  auto again = [&](const char *why) {
    ZLM_echotask(task, ZLM_STREAM_LOG, "%s: solving the problem again without presolve.\n", why);
    next->retry = true;
    return e;
  };
  if (undecided && rerun && !stopped)
    return again("The optimizer left the reduced problem undecided");
  if (badray && rerun && !stopped)
    return again("The ray of the reduced problem does not hold on the task");
  if (looseray && !noreduce && changed && !basicholds && !stopped)
    return again("The certificate of the reduced problem misses the task's data");
  // A certificate that does not hold on the task leaves the problem as
  // undecided as no claim would: the run stalled short of one unless the
  // other solution decides it (a Farkas vector of a row infeasible by
  // 4e-17 of its right-hand side met the optimizer's test exactly, its
  // objective no larger than the rounding of its products).
  if (badray && f == ZLM_RES_OK && !decided(task, ZLM_SOL_ITR) && !decided(task, ZLM_SOL_BAS))
    f = ZLM_RES_TRM_STALL;
  if (looseray) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The interior-point certificate misses the task's data beyond the optimizer's "
                 "test: it is kept with status unknown.\n");
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
    // Without a basic solution that decides the problem the run stalled
    // short of a certificate.
    if (f == ZLM_RES_OK && !decided(task, ZLM_SOL_BAS)) f = ZLM_RES_TRM_STALL;
  }
  // An interior and a basic solution both written as optimal must agree
  // on the objective within what the interior point accepts as a near
  // optimum. The basic one, with its basis checked, is right; an interior
  // point that stopped short (a small dual infeasibility on a column that
  // the optimum takes far away) is not optimal whatever its residuals. Such
  // a point of a reduced or dual problem is solved again: the rerun gives an
  // interior solution that keeps its status (greenbea's dual form with
  // feasibility tolerances of 1e-5).
  // Both checks hold after a soft stop too (a basis identification at its
  // iteration limit): a solution that fails keeps no optimal status.
  if (softcode(f) &&
      std::fabs(itrobj - basobj) > nearoptimum(task) * std::fmax(1.0, std::fabs(basobj))) {
    if (!noreduce && changed && !stopped)
      return again("The interior and the basic objective disagree");
    unknowninterior(task, itrobj, basobj);
  }
  if ((suspect[0] || suspect[1]) && softcode(f)) {
    if (exactrerun && !stopped) {
      ZLM_echotask(task, ZLM_STREAM_LOG,
                   "The basic solution mapped back fails its check: solving the problem again "
                   "with scales of powers of two.\n");
      next->retry = next->exact = true;
      return e;
    }
    if (rerun && !stopped)
      return again(suspect[0] ? "The interior solution mapped back fails its check"
                              : "The basic solution mapped back fails its check");
    // A solution that does not meet its promise is handed out without it.
    for (int32_t basic : {0, 1}) {
      const int32_t which = basic ? ZLM_SOL_BAS : ZLM_SOL_ITR;
      if (!suspect[basic] || !zolmasol_isdefined(task, which)) continue;
      ZLM_echotask(task, ZLM_STREAM_LOG, "The %s solution is kept with status unknown.\n",
                   basic ? "basic" : "interior");
      zolmasol_setprosta(task, which, ZLM_PRO_STA_UNKNOWN);
      zolmasol_setsolsta(task, which, ZLM_SOL_STA_UNKNOWN);
    }
    // A basis the identification found for an interior point whose
    // activities miss the bounds its statuses name (a near-singular basis
    // of parallel free columns) starts the primal simplex on the problem as
    // it stands, whose factor makes the point anew and repairs the basis;
    // the interior solution keeps what it has.
    if (suspect[1] && !hotstart && !stopped && interioroptimizer(optimizer) &&
        zolmasol_isdefined(task, ZLM_SOL_BAS) && offbasis(task, basres)) {
      ZLM_echotask(task, ZLM_STREAM_LOG,
                   "The basic solution is not its basis's point: the simplex makes the point anew "
                   "from its basis without presolve.\n");
      next->retry = next->refine = true;
      return e;
    }
    // With neither solution left to decide the problem the run stalled.
    if (f == ZLM_RES_OK && !decided(task, ZLM_SOL_ITR) && !decided(task, ZLM_SOL_BAS))
      f = ZLM_RES_TRM_STALL;
  }
  // A simplex optimum of a reduced problem that holds on the task can still
  // carry the rounding of a substitution that postsolve undid, and so can
  // the basis the identification found for an interior point; that basis
  // starts the simplex on the task's own rows, whose factor gives the point
  // again, with the few iterations a point that moved may need. So does
  // the basic solution of a concurrent run, whichever member found it (a
  // problem the presolve settled alone came back 1.4e-8 of its objective
  // off the optimum of its basis, where the interior point's run made it
  // anew). So does a basic optimum with a nonbasic item beyond the bound
  // its status names by more than the basis tolerance of that bound's
  // size, which no point of its basis has: a column fixed at the midpoint
  // of bounds that presolve had found crossed by 7.7e-7 took the status of
  // one of them back, and the substitution undone through a row of entries
  // 8e7 and 4.1e6 put the column it had taken that bound from 7.5e-6 below
  // its own bound 0, at its lower bound by its status.
  const bool gapdiffers = basres.gap > ZOLMASIMNG_REFINE_GAP;
  if (f == ZLM_RES_OK && !noreduce && changed && basicholds && !stopped &&
      (simplexoptimizer(optimizer) || interioroptimizer(optimizer)) &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL &&
      (gapdiffers || basres.beyond > zolmatask_getdou(task, ZLM_DPAR_BASIS_TOL_X))) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "%s: the simplex makes the point anew from its basis without presolve.\n",
                 gapdiffers ? "The objectives of the basic solution mapped back differ on the task"
                            : "The basic solution mapped back leaves a nonbasic item beyond its "
                              "bound");
    next->retry = next->refine = true;
    return e;
  }
  // A simplex optimum that holds on the task within the basis tolerances
  // can still be the exact point of the rows its scales rounded, not of the
  // task's: an ill-conditioned basis turns that rounding into basic values
  // far off, which no residual shows (rows of 2e5 and 2e7 held to 1e-16
  // with an objective 8e-6 above the basis's own), but the gap does, taken
  // without the rounding allowance of its terms, which duals of 1e6 beside
  // right-hand sides of 5e7 make larger than the fault. The chain is run
  // again with scales of powers of two, which leave the data as they are.
  if (f == ZLM_RES_OK && !exactscales && simplexoptimizer(optimizer) && !top.solved && !stopped &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL &&
      basres.rawgap > ZOLMASIMNG_EXACT_GAP) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The objectives of the basic solution differ on the task: solving the problem "
                 "again with scales of powers of two.\n");
    next->retry = next->exact = true;
    return e;
  }
  // The same raw gap after the run with scales of powers of two, or beside
  // a problem the presolve settled alone, is no rounding of scales but of
  // the duals the reductions handed back: a dual of 3e13 on a row of 8e7
  // and one of 1.2e21 on a column's bound left a dual objective of -93246
  // beside a primal one of -4.42, within the rounding of its terms. The
  // problem is solved again as it stands, whose basis gives duals of its
  // own.
  if (f == ZLM_RES_OK && (exactscales || top.solved) && !noreduce && changed && !stopped &&
      simplexoptimizer(optimizer) && zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL &&
      basres.rawgap > ZOLMASIMNG_EXACT_GAP)
    return again("The objectives of the basic solution of the reduced problem differ on the task");
  // A basic optimum mapped back whose basic items lie beyond their bounds
  // by more than the engine's own primal tolerance holds within the basis
  // tolerances, but such a miss can be worth much of the objective: the
  // basis of a presolved problem, exactly dual feasible, put a column of
  // bounds [0, 5.6e-8] at -5.3e-9 on the task, where its reduced cost at
  // the optimum is 2.2e10, and ended 58 (13.6%) below it. The primal
  // simplex goes on from that basis on the task, with the engine's own
  // tolerances and judged by the basis tolerances; its answer is taken
  // when it is an optimum that holds, otherwise this one stays.
  // So does a basic optimum mapped back whose row dual has the wrong sign
  // within the dual allowance but not on the scale of the row's entries:
  // a free column of cost -2.33 alone in a row of upper bound with entry
  // 2.3e7, substituted out, left the row's slack a cost of 1e-7, too small
  // to prove the ray it gives; the task's problem is unbounded along that
  // column, whose reduced cost at the row's dual 0 is 2.33.
  const bool dualbeyond = basres.rowdual > slotallowance(task, 1).dual;
  if (f == ZLM_RES_OK && !noreduce && changed && basicholds && !stopped &&
      (simplexoptimizer(optimizer) || interioroptimizer(optimizer)) &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL &&
      (basres.basicbeyond > simtask_settings().tol_x || dualbeyond)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "%s: the primal simplex goes on from its basis without presolve.\n",
                 dualbeyond ? "The basic solution mapped back leaves a row dual of the wrong sign "
                              "beyond the dual allowance on the scale of the row's entries"
                            : "The basic solution mapped back leaves a basic item beyond its "
                              "bound");
    next->retry = next->refine = next->finish = true;
    return e;
  }
  // A simplex run on the problem as it stands that leaves it undecided
  // short of a limit (an optimum that misses a row or a certificate that
  // does not hold on the task, a numerical failure) leaves the problem to
  // the other simplex, whose path to it differs: the primal simplex ended
  // optimal on 240000 x2 = 8.16e-5 beside -240000 x2 = 0, whose whole side
  // it missed within its scaled tolerance, where the dual simplex proves
  // the infeasibility.
  if (handover && simplexoptimizer(optimizer) && judge && !stopped && softcode(f) &&
      !decided(task, ZLM_SOL_ITR) && !decided(task, ZLM_SOL_BAS)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The simplex run left the problem undecided: the other simplex solves the "
                 "problem as it stands.\n");
    next->retry = next->other = true;
  }
  // A simplex basis that a numerical failure left without a status and
  // that meets the basis tolerances on the task is the run's optimum: an
  // optimal solution is no run that stopped short, and the failure is not
  // reported beside it (the engine itself never ends with a numerical
  // problem and a final status).
  if (failed && undecidedbasis && simplexoptimizer(optimizer) && f == ZLM_RES_OK &&
      zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL)
    return f;
  return !softcode(f) || e == ZLM_RES_OK ? f : e;
}

// The iteration counts and times of the optimizers and of the basis
// identifications, which describe the work of the whole solve: a second
// run of the chain adds its figures to those of the first.
constexpr int32_t RUN_IINF[] = {ZLM_IINF_INTPNT_ITER,         ZLM_IINF_SIM_PRIMAL_ITER,
                                ZLM_IINF_SIM_DUAL_ITER,       ZLM_IINF_SIM_PRIMAL_INF_ITER,
                                ZLM_IINF_SIM_PRIMAL_DEG_ITER, ZLM_IINF_SIM_DUAL_INF_ITER,
                                ZLM_IINF_SIM_DUAL_DEG_ITER};
constexpr int32_t RUN_LIINF[] = {ZLM_LIINF_SIMPLEX_ITER,
                                 ZLM_LIINF_BI_PRIMAL_ITER,
                                 ZLM_LIINF_BI_DUAL_ITER,
                                 ZLM_LIINF_BI_CLEAN_ITER,
                                 ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER,
                                 ZLM_LIINF_UNFOLD_BI_DUAL_ITER,
                                 ZLM_LIINF_UNFOLD_BI_OPTIMIZER_64BIT_ITER,
                                 ZLM_LIINF_UNFOLD_BI_OPTIMIZER_128BIT_ITER,
                                 ZLM_LIINF_UNFOLD_BI_OPTIMIZER_ITER,
                                 ZLM_LIINF_UNDUALIZE_BI_PRIMAL_ITER,
                                 ZLM_LIINF_UNDUALIZE_BI_DUAL_ITER,
                                 ZLM_LIINF_UNDUALIZE_BI_OPTIMIZE_64BIT_ITER,
                                 ZLM_LIINF_UNDUALIZE_BI_OPTIMIZER_128BIT_ITER};

constexpr int32_t RUN_DINF[] = {ZLM_DINF_INTPNT_TIME,
                                ZLM_DINF_SIM_TIME,
                                ZLM_DINF_SIM_PRIMAL_TIME,
                                ZLM_DINF_SIM_DUAL_TIME,
                                ZLM_DINF_BI_TIME,
                                ZLM_DINF_BI_PRIMAL_TIME,
                                ZLM_DINF_BI_DUAL_TIME,
                                ZLM_DINF_BI_CLEAN_TIME,
                                ZLM_DINF_BI_OPTIMIZER_TIME,
                                ZLM_DINF_BI_OPTIMIZER_64BIT_TIME,
                                ZLM_DINF_BI_OPTIMIZER_128BIT_TIME,
                                ZLM_DINF_UNFOLD_BI_TIME,
                                ZLM_DINF_UNFOLD_BI_INITIALIZE_TIME,
                                ZLM_DINF_UNFOLD_BI_PRIMAL_TIME,
                                ZLM_DINF_UNFOLD_BI_DUAL_TIME,
                                ZLM_DINF_UNFOLD_BI_OPTIMIZER_TIME,
                                ZLM_DINF_UNFOLD_BI_OPTIMIZER_64BIT_TIME,
                                ZLM_DINF_UNFOLD_BI_OPTIMIZER_128BIT_TIME,
                                ZLM_DINF_UNDUALIZE_BI_TIME,
                                ZLM_DINF_UNDUALIZE_BI_INITIALIZE_TIME,
                                ZLM_DINF_UNDUALIZE_BI_PRIMAL_TIME,
                                ZLM_DINF_UNDUALIZE_BI_DUAL_TIME,
                                ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_TIME,
                                ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_64BIT_TIME,
                                ZLM_DINF_UNDUALIZE_BI_OPTIMIZER_128BIT_TIME};

struct runcounts {
  int64_t iinf[std::size(RUN_IINF)] = {};
  int64_t liinf[std::size(RUN_LIINF)] = {};
  double dinf[std::size(RUN_DINF)] = {};

  // The counts of the run so far, which start again from 0 for the next.
  static runcounts take(zlmtaskt *task)
  {
    runcounts c;
    for (size_t k = 0; k < std::size(RUN_IINF); ++k) {
      c.iinf[k] = task->iinf[RUN_IINF[k]];
      task->iinf[RUN_IINF[k]] = 0;
    }
    for (size_t k = 0; k < std::size(RUN_LIINF); ++k) {
      c.liinf[k] = task->liinf[RUN_LIINF[k]];
      task->liinf[RUN_LIINF[k]] = 0;
    }
    for (size_t k = 0; k < std::size(RUN_DINF); ++k) {
      c.dinf[k] = task->dinf[RUN_DINF[k]];
      task->dinf[RUN_DINF[k]] = 0.0;
    }
    return c;
  }
  // Adds these counts to the task's (the 32-bit items capped at the
  // largest int32, as the optimizers cap them).
  void addto(zlmtaskt *task) const
  {
    constexpr int64_t cap = std::numeric_limits<int32_t>::max();
    for (size_t k = 0; k < std::size(RUN_IINF); ++k)
      task->iinf[RUN_IINF[k]] =
          static_cast<int32_t>(std::min(cap, iinf[k] + task->iinf[RUN_IINF[k]]));
    for (size_t k = 0; k < std::size(RUN_LIINF); ++k) task->liinf[RUN_LIINF[k]] += liinf[k];
    for (size_t k = 0; k < std::size(RUN_DINF); ++k) task->dinf[RUN_DINF[k]] += dinf[k];
  }
};

// A solution of a task, set aside while a run that would overwrite it
// makes one anew, and put back after it (also when the run throws) unless
// the new one is taken.
class keptsolution {
public:
  explicit keptsolution(int32_t which) : which_(which) {}
  keptsolution(const keptsolution &) = delete;
  keptsolution &operator=(const keptsolution &) = delete;
  ~keptsolution()
  {
    if (task_) restore(task_);
  }
  void keep(zlmtaskt *task)
  {
    task_ = task;
    sol_ = task->sol[which_];
    task->sol[which_] = zolmasol_solution{};
    task->sol[which_].prosta = ZLM_PRO_STA_UNKNOWN;
    task->sol[which_].solsta = ZLM_SOL_STA_UNKNOWN;
  }
  // Sets a basic solution aside as keep does and leaves the task a copy of
  // it, for a run to start from.
  int32_t keepcopy(zlmtaskt *task)
  {
    keep(task);
    if (const int32_t r = zolmasol_alloc(task, which_)) return r;
    const int32_t m = task->numcon, n = task->numvar;
    const zolmasol_solution &to = task->sol[which_];
    for (auto [from, into, count] :
         {std::tuple{sol_.xx, to.xx, n}, std::tuple{sol_.xc, to.xc, m}, std::tuple{sol_.y, to.y, m},
          std::tuple{sol_.slc, to.slc, m}, std::tuple{sol_.suc, to.suc, m},
          std::tuple{sol_.slx, to.slx, n}, std::tuple{sol_.sux, to.sux, n}})
      std::copy(from, from + count, into);
    std::copy(sol_.skc, sol_.skc + m, to.skc);
    std::copy(sol_.skx, sol_.skx + n, to.skx);
    zolmasol_setprosta(task, which_, sol_.prosta);
    zolmasol_setsolsta(task, which_, sol_.solsta);
    return ZLM_RES_OK;
  }
  void restore(zlmtaskt *task)
  {
    if (!task_) return;
    zolmasol_delete(task, which_);
    task->sol[which_] = sol_;
    task_ = nullptr;
  }
  // The new solution is taken: the one set aside goes.
  void drop(zlmtaskt *task)
  {
    if (!task_) return;
    std::swap(task->sol[which_], sol_);
    zolmasol_delete(task, which_);
    std::swap(task->sol[which_], sol_);
    task_ = nullptr;
  }

private:
  int32_t which_;
  zlmtaskt *task_ = nullptr;
  zolmasol_solution sol_{};
};

// The answer of the primal simplex that went on from the basic optimum set
// aside in earlier, r its code: taken when it settles the problem, with an
// optimum or with a certificate that holds on the task (from the default
// optimizer's basis, without presolve, it went on to a ray of slope -1e-6
// along two opposite columns, which the basis's dual tolerance had passed
// over). A run stopped before its end (a callback, a time or tick limit)
// leaves the earlier optimum unconfirmed: it is put back with status
// unknown beside the code of the stop, and *stopped is set (the earlier
// basis of a presolved problem stood optimal 13.6% below the optimum when
// the callback stopped the run). Otherwise the earlier solution is put back
// with its code, earliercode, keeping its optimal status when it held on
// the task (held) and with status unknown when it did not. Returns the
// response.
int32_t takefinish(zlmtaskt *task, keptsolution &earlier, int32_t r, int32_t earliercode, bool held,
                   bool *stopped)
{
  *stopped = false;
  if (r == ZLM_RES_OK && settles(task, ZLM_SOL_BAS)) {
    earlier.drop(task);
    return r;
  }
  earlier.restore(task);
  *stopped = stopcode(r);
  if (*stopped) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The primal simplex was stopped: the basic optimum before it is kept with status "
                 "unknown.\n");
  } else {
    ZLM_echotask(task, ZLM_STREAM_LOG, "The primal simplex settled nothing: %s.\n",
                 held ? "the basic optimum before it stands"
                      : "the basic solution before it is kept with status unknown");
  }
  if (*stopped || !held) {
    zolmasol_setprosta(task, ZLM_SOL_BAS, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_BAS, ZLM_SOL_STA_UNKNOWN);
  }
  return *stopped ? r : earliercode;
}

// The interior optimum beside the basic answer that the primal simplex
// going on from a basic optimum left: after a stop nothing confirmed it,
// and it is kept with status unknown; otherwise it must agree with the
// basic optimum (lo_agreeinterior), and beside a ray it is no optimum at
// all: the objective falls along the ray without end. Beside a Farkas
// vector both may hold within the tolerances on a problem infeasible by a
// hair (rows that agree only to a relative 1e-9), and the optimum stays.
void finishinterior(zlmtaskt *task, bool stopped)
{
  const bool ray = zolmasol_isdefined(task, ZLM_SOL_BAS) &&
                   zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_DUAL_INFEAS_CER;
  if (!stopped && ray && optimalsol(task, ZLM_SOL_ITR)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The interior optimum is kept with status unknown beside the ray of the primal "
                 "simplex.\n");
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  } else if (!stopped) {
    lo_agreeinterior(task);
  } else if (optimalsol(task, ZLM_SOL_ITR)) {
    ZLM_echotask(task, ZLM_STREAM_LOG,
                 "The interior optimum is kept with status unknown beside the stopped primal "
                 "simplex.\n");
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  }
}

}  // namespace

bool lo_interiordisagrees(zlmtaskt *task, double *itrobj, double *basobj)
{
  return zolmasol_getsolsta(task, ZLM_SOL_ITR) == ZLM_SOL_STA_OPTIMAL &&
         zolmasol_getsolsta(task, ZLM_SOL_BAS) == ZLM_SOL_STA_OPTIMAL &&
         zolmasol_primalobj(task, ZLM_SOL_ITR, itrobj) == ZLM_RES_OK &&
         zolmasol_primalobj(task, ZLM_SOL_BAS, basobj) == ZLM_RES_OK &&
         std::fabs(*itrobj - *basobj) > nearoptimum(task) * std::fmax(1.0, std::fabs(*basobj));
}

void lo_agreeinterior(zlmtaskt *task)
{
  double itrobj = 0.0, basobj = 0.0;
  if (lo_interiordisagrees(task, &itrobj, &basobj)) unknowninterior(task, itrobj, basobj);
}

namespace {

// The simplex that takes the problem at hand-over k (from 0) after a run of
// asked that left it undecided, or -1 when none is left: the other
// simplex; the members of the free simplex raced, and each takes it in
// turn.
int32_t handoverto(int32_t asked, int32_t k)
{
  switch (asked) {
  case ZLM_OPTIMIZER_PRIMAL_SIMPLEX: return k == 0 ? ZLM_OPTIMIZER_DUAL_SIMPLEX : -1;
  case ZLM_OPTIMIZER_DUAL_SIMPLEX: return k == 0 ? ZLM_OPTIMIZER_PRIMAL_SIMPLEX : -1;
  case ZLM_OPTIMIZER_FREE_SIMPLEX:
    return k == 0 ? ZLM_OPTIMIZER_DUAL_SIMPLEX : (k == 1 ? ZLM_OPTIMIZER_PRIMAL_SIMPLEX : -1);
  default: return -1;
  }
}

// The task's interior solution made the point of its basic one, as the
// interior solution of a problem the presolve settled is: the statuses,
// values and duals, the basic entries superbasic.
int32_t interiorfrombasic(zlmtaskt *task)
{
  if (const int32_t r = zolmasol_alloc(task, ZLM_SOL_ITR)) return r;
  const int32_t m = task->numcon, n = task->numvar;
  const auto copy = [task](auto get, int32_t count) {
    const auto *from = get(task, ZLM_SOL_BAS);
    std::copy(from, from + count, get(task, ZLM_SOL_ITR));
  };
  copy(zolmasol_getxx, n);
  copy(zolmasol_getxc, m);
  copy(zolmasol_gety, m);
  copy(zolmasol_getslc, m);
  copy(zolmasol_getsuc, m);
  copy(zolmasol_getslx, n);
  copy(zolmasol_getsux, n);
  copy(zolmasol_getskc, m);
  copy(zolmasol_getskx, n);
  int32_t *skc = zolmasol_getskc(task, ZLM_SOL_ITR), *skx = zolmasol_getskx(task, ZLM_SOL_ITR);
  std::replace(skc, skc + m, static_cast<int32_t>(ZLM_SK_BAS), static_cast<int32_t>(ZLM_SK_SUPBAS));
  std::replace(skx, skx + n, static_cast<int32_t>(ZLM_SK_BAS), static_cast<int32_t>(ZLM_SK_SUPBAS));
  zolmasol_setprosta(task, ZLM_SOL_ITR, zolmasol_getprosta(task, ZLM_SOL_BAS));
  zolmasol_setsolsta(task, ZLM_SOL_ITR, zolmasol_getsolsta(task, ZLM_SOL_BAS));
  return ZLM_RES_OK;
}

}  // namespace

int32_t lo_optimize(zlmtaskt *task)
{
  const int32_t optimizer = zolmatask_getint(task, ZLM_IPAR_OPTIMIZER);
  return lo_optimize_from(task, optimizer == ZLM_OPTIMIZER_FREE ? ZLM_OPTIMIZER_INTPNT : optimizer,
                          false, false);
}

int32_t lo_optimize_from(zlmtaskt *task, int32_t optimizer, bool hotstart, bool announce)
{
  const int64_t t0 = osutil_now();
  // Only the linear part of a task is taken into the root LO: a task with
  // other parts is refused rather than solved without them.
  if (!zolmadat_islinear(task) || zolmadat_hasdjc(task))
    return resreport_err_internal(__FILE__, __LINE__, task,
                                  "the linear optimizer takes linear tasks only");
  task->dinf[ZLM_DINF_BI_TIME] = 0.0;
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 0.0;
  task->dinf[ZLM_DINF_FOLDING_TIME] = 0.0;
  task->dinf[ZLM_DINF_FOLDING_FACTOR] = 1.0;
  task->iinf[ZLM_IINF_FOLDING_APPLIED] = 0;
  try {
    bool noreduce = hotstart, exactscales = false;
    chainnext next;
    int32_t r = solvechain(task, optimizer, t0, noreduce, hotstart, announce, exactscales,
                           handoverto(optimizer, 0) >= 0, &next);
    // A simplex basis failed its check for its scales: the chain runs again
    // with scales of powers of two. The optimizer could not decide the
    // reduced or dual problem, or its solution failed the check on the
    // task's problem: the problem is solved once more as it stands, in the
    // primal form and without presolve reductions. Each retry turns one of
    // the two on, so there are three runs at most. A basic optimum whose
    // objectives differ beyond the refinement gap is the hot start of the
    // run without reductions.
    // The basis that the identification found for an interior point is made
    // anew by the primal simplex; the interior solution stays as it was,
    // but for the presolve's: that one is the point of the basic solution
    // made anew, and takes the new answer when it decides the problem (a
    // basic optimum of a presolve that perturbed a bound became a
    // certificate without presolve, beside the presolve's point left with
    // status unknown).
    // A simplex run that leaves the problem as it stands undecided hands it
    // to the other simplex (handoverto), whose answer is taken when it
    // decides the problem; otherwise the first run's basic solution and its
    // code stand.
    // The information items count the work and the time of all runs.
    // A basic optimum that the primal simplex goes on from (finish) is set
    // aside, and stands with its code unless the runs after it settle the
    // problem or are stopped; they hand the problem to no other simplex.
    keptsolution interior(ZLM_SOL_ITR), refused(ZLM_SOL_BAS), earlier(ZLM_SOL_BAS);
    bool reanswer = false, finishing = false, stoppedfinish = false;
    int32_t asked = optimizer, handed = 0, refusedcode = r, earliercode = r;
    while (next.retry) {
      if (next.other) {
        if (handed == 0) {
          asked = optimizer;
          refusedcode = r;
          refused.keep(task);
        }
        optimizer = handoverto(asked, handed++);
        noreduce = true;
      } else if (next.exact) {
        exactscales = true;
      } else {
        noreduce = true;
      }
      const bool from = next.refine;
      if (from && interioroptimizer(optimizer)) {
        interior.keep(task);
        reanswer = next.settled;
        optimizer = ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
      }
      if (next.finish && !finishing) {
        if (const int32_t w = earlier.keepcopy(task)) return w;
        finishing = true;
        earliercode = r;
        optimizer = ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
      }
      const runcounts before = runcounts::take(task);
      const int32_t later = handed ? asked : optimizer;
      r = solvechain(task, optimizer, t0, noreduce, from, announce, exactscales,
                     !finishing && handoverto(later, handed) >= 0, &next);
      before.addto(task);
    }
    if (finishing) r = takefinish(task, earlier, r, earliercode, true, &stoppedfinish);
    if (decided(task, ZLM_SOL_BAS) || decided(task, ZLM_SOL_ITR)) {
      refused.drop(task);
    } else if (handed && softcode(r)) {
      refused.restore(task);
      r = refusedcode;
    }
    interior.restore(task);
    if (finishing) finishinterior(task, stoppedfinish);
    if (reanswer && decided(task, ZLM_SOL_BAS))
      if (const int32_t w = interiorfrombasic(task)) return w;
    return r;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}

int32_t lo_finishbasic(zlmtaskt *task, bool held)
{
  try {
    keptsolution interior(ZLM_SOL_ITR), earlier(ZLM_SOL_BAS);
    if (const int32_t w = earlier.keepcopy(task)) return w;
    interior.keep(task);
    const runcounts before = runcounts::take(task);
    const int32_t r = lo_optimize_from(task, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, true, true);
    before.addto(task);
    bool stopped = false;
    const int32_t f = takefinish(task, earlier, r, ZLM_RES_OK, held, &stopped);
    interior.restore(task);
    if (stopped) finishinterior(task, true);
    return softcode(r) ? f : r;
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  }
}

int32_t lo_basicslips(zlmtaskt *task, bool *slips)
{
  *slips = false;
  if (!zolmasol_isdefined(task, ZLM_SOL_BAS)) return ZLM_RES_OK;
  const int32_t m = task->numcon, n = task->numvar;
  const int32_t *skc = zolmasol_getskc(task, ZLM_SOL_BAS),
                *skx = zolmasol_getskx(task, ZLM_SOL_BAS);
  const double *xx = zolmasol_getxx(task, ZLM_SOL_BAS);
  std::vector<long double> act(m, 0.0L);
  taskcolumns cols(task);
  residuals check;
  for (int32_t j = 0; j < n; ++j) {
    int32_t cnt = 0;
    const int32_t *sub = nullptr;
    const double *val = nullptr;
    if (const int32_t r = cols.read(j, &cnt, &sub, &val)) return r;
    for (int32_t k = 0; k < cnt; ++k)
      act[sub[k]] += static_cast<long double>(val[k]) * static_cast<long double>(xx[j]);
    double l, u;
    expandbound(task->bkx[j], task->blx[j], task->bux[j], &l, &u);
    if (skx[j] == ZLM_SK_BAS) basicmiss(&check, l, u, xx[j]);
  }
  for (int32_t i = 0; i < m; ++i) {
    double l, u;
    expandbound(task->bkc[i], task->blc[i], task->buc[i], &l, &u);
    if (skc[i] == ZLM_SK_BAS) basicmiss(&check, l, u, act[i]);
  }
  *slips = check.basicbeyond > simtask_settings().tol_x;
  return ZLM_RES_OK;
}
